// TinyXML over text that comes from outside: bounded nesting and a padded copy, so no input reads past its text.
#pragma once

class TiXmlDocument;

namespace kel {

// TinyXML parses and frees element trees recursively, so a deep enough document exhausts the stack.
constexpr int kMaxXmlDepth = 1000;

// Nesting depth of the element tags, counted generously: markup inside comments or attribute values
// may add to it, never hide levels.
int XmlNesting(const char* text);

// Parses `text` (null reads as empty) into `document` with TinyXML's encoding code `encoding`.
// False, with the document untouched, when the text nests deeper than kMaxXmlDepth; otherwise true,
// and the document's own error state tells whether the text was well formed.
bool ParseXmlText(TiXmlDocument& document, const char* text, int encoding);

} // namespace kel

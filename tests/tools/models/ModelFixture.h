// Shared fixture of the model tool's tests: a small description, the tool's output for it, and XML helpers.
#pragma once

#include "description.h"
#include "tool.h"

#include <tinyxml.h>

#include <cmath>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace model_test {

// Three joints in a chain, a box and a blended sphere, tags with and without a joint, one clip that turns the
// arm and the hand, moves the arm and keys a tag.
inline const char* kSmallDescription = R"(# fixture
joint root pivot 0 0 0
joint arm parent root pivot 0 0 4   # an arm
joint hand parent arm pivot 0 0 6
mesh block material block.mom
box center 0 0 2 size 2 2 4 joint root
mesh ball
sphere center 0 0 6 radius 1 1 1 rings 4 segments 6 blend z 5 7 root arm
tag tag_tip position 0 0 7 rotation 0.5 0.5 0.5 0.5 joint hand
tag tag_foot position 1 0 0 rotation 0 0 0.70710678 0.70710678 scale 2 2 2 enabled no visibility 0.5
clip swing fps 5 frames 5 loop
key 0 arm
key 0.5 arm rotate 30 0 10 move 0 0.5 0
key 0 hand
key 0.5 hand rotate 0 40 0
tagkey 0 tag_tip visibility 1 enabled yes
tagkey 0.6 tag_tip visibility 0 enabled no
)";

inline mdl::Description Small() { return mdl::ParseDescription(kSmallDescription, "small.txt"); }

inline std::string Output(const mdl::Description& d, const std::string& request)
{
    return mdl::Produce(d, mdl::BuildModel(d), mdl::ParseRequest(request + "=unused"));
}

inline std::string SourceDir()
{
    if (const char* dir = std::getenv("VDR_SOURCE_DIR"))
        return dir;
    const std::string here = __FILE__;
    return here.substr(0, here.rfind("/tests/tools/models/"));
}

inline std::string Slurp(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
}

inline mdl::Description Content(const std::string& name)
{
    return mdl::ParseDescription(Slurp(SourceDir() + "/content/models/" + name), name);
}

// Splits "(a;b;c)" as the engine does and converts each piece with atof.
inline std::vector<float> Numbers(const char* text)
{
    std::vector<float> out;
    if (!text)
        return out;
    std::string token;
    for (const char* p = text;; ++p) {
        if (*p == '(' || *p == ';' || *p == ')' || *p == '\0') {
            if (!token.empty())
                out.push_back(static_cast<float>(std::atof(token.c_str())));
            token.clear();
            if (*p == '\0')
                break;
        } else {
            token += *p;
        }
    }
    return out;
}

inline float Attr(const TiXmlElement* e, const char* name)
{
    const char* text = e ? e->Attribute(name) : nullptr;
    return text ? static_cast<float>(std::atof(text)) : NAN;
}

} // namespace model_test

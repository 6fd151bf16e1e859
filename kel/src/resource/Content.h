// IContent: base of every item the content manager caches by name.
#pragma once

namespace kel {

class IContent {
public:
    IContent() = default;
    virtual ~IContent();
    // Kept for the item interface; every item answers 0.
    virtual int contentKind() const { return 0; }

    // Stores a private copy of the name (null clears it).
    void setName(const char* name);
    const char* getName() const { return name_; }

    // True while the manager may delete the item when its group is popped; an owner that keeps
    // the item alive beyond its group clears it, and the manager then only forgets the entry.
    bool managed = true;

private:
    IContent(const IContent&) = delete;
    IContent& operator=(const IContent&) = delete;

    char* name_ = nullptr;
};

} // namespace kel

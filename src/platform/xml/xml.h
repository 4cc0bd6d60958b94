#pragma once
// The XML reader: a small adapter over pugixml with the operations the program needs (open a file,
// count and fetch named children, read attributes and text) and, for error messages, the line of
// the file each element starts on. Any encoding pugixml recognises (UTF-8 with or without a BOM,
// UTF-16, UTF-32, and Latin-1 when the declaration says so) reaches the caller as UTF-8; line
// breaks (LF, CR LF, CR) do not matter.

#include <cstddef>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace pugi {
struct xml_node_struct;
}

namespace platform::xml {

// The largest file openFile reads: far beyond any plan or route the program can take (a plan
// holds 1024 lines; a route point is a few hundred bytes), and a bound on what a wrong file costs
// the control cycle it is read in (a 100,000-point route of 10 MB took a quarter of a second to
// read and parse before its count refused it).
inline constexpr std::size_t max_file_bytes = 4u << 20;

class Document;

// One element of a loaded document; a default-constructed node is empty (valid() false) and every
// query on it answers empty. Valid only while its Document lives.
class Node {
public:
    Node() = default;
    bool valid() const { return node_ != nullptr; }
    const char* name() const;  // "" for an empty node
    // Child elements named `name` (any name when null).
    int nChildNode(const char* name = nullptr) const;
    // The i-th child element named `name` (any name when null); empty when there is none.
    Node getChildNode(const char* name, int i = 0) const;
    // All child elements named `name` (any name when null), in order, in one pass: walking them
    // with getChildNode(name, i) costs a pass per child.
    std::vector<Node> getChildNodes(const char* name = nullptr) const;
    // The first element named `name` anywhere below this one, in document order; empty when none.
    Node findDescendant(const char* name) const;
    // The attribute's value, or null when the element has none of that name.
    const char* getAttribute(const char* name) const;
    // The element's own text (its character data and CDATA children, joined), without leading and
    // trailing white space; "" when it has none.
    std::string getText() const;
    // The 1-based line of the file where the element's start tag begins (0 when unknown).
    int line() const;
    Node parent() const;

private:
    friend class Document;
    Node(pugi::xml_node_struct* node, const Document* doc) : node_(node), doc_(doc) {}
    pugi::xml_node_struct* node_ = nullptr;
    const Document* doc_ = nullptr;
};

class Document {
public:
    Document();
    ~Document();
    Document(const Document&) = delete;
    Document& operator=(const Document&) = delete;

    // Reads and parses the file. On failure `error` (when given) holds "FILE:LINE: reason" for
    // malformed XML, or "FILE: cannot be read (REASON)", "FILE: is a directory", "FILE: is not a
    // regular file" or "FILE: larger than N bytes" when it cannot be read.
    bool openFile(const std::string& path, std::string* error = nullptr);
    // Reads the file and returns the element named `root_tag`: the document element when it has
    // that name, else the first such element in document order; empty when the file cannot be read,
    // is malformed, or has no such element (`error` then says which).
    Node openFileHelper(const std::string& path, const char* root_tag, std::string* error = nullptr);
    // Parses bytes already in memory; `name` stands for the file in error messages.
    bool parse(std::string_view bytes, const std::string& name, std::string* error = nullptr);
    // Whether the last openFile failed because the file could not be read at all.
    bool unreadable() const { return unreadable_; }

    Node root() const;  // the document element; empty before a successful parse
    // Every element of the document in document order (a pre-order walk).
    std::vector<Node> elements() const;
    // The 1-based line holding byte `offset` of the parsed text (after conversion to UTF-8).
    int line_of_offset(std::ptrdiff_t offset) const;

private:
    friend class Node;
    struct Impl;
    std::unique_ptr<Impl> impl_;
    bool unreadable_ = false;
};

}  // namespace platform::xml

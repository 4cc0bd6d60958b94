/*
 * Wraps pugixml behind Document and Node handles. A Document owns the parsed tree and a table of
 * line starts. A Node is a raw tree pointer together with the Document it came from. openFile
 * reads the bytes and passes them to parse, which loads the tree and rebuilds the line table from
 * the same bytes and the encoding pugixml detected. Node::line maps pugixml's byte offset to a
 * line through Document::line_of_offset. A later openFile or parse replaces the tree, after which
 * earlier Nodes must not be used.
 */
#include "platform/xml/xml.h"

#include <pugixml.hpp>

#include <algorithm>
#include <cctype>
#include <cstring>
#include <iterator>

#include "platform/files/read_file.h"

namespace platform::xml {

struct Document::Impl {
    // Owns every node that a Node of this document points into; resetting or reloading it frees
    // them.
    pugi::xml_document doc;
    std::string name;
    // Offsets (in the parsed, UTF-8 text, the units pugixml reports offsets in) where each line
    // starts; line_starts[0] is 0.
    std::vector<std::ptrdiff_t> line_starts{0};
};

namespace {

// Bytes one code point takes in UTF-8.
std::ptrdiff_t utf8_length(unsigned long cp)
{
    // Example: U+00E9 is below 0x800, so 2 bytes; U+20AC is below 0x10000, so 3.
    if (cp < 0x80) return 1;
    if (cp < 0x800) return 2;
    if (cp < 0x10000) return 3;
    return 4;
}

// Where each line starts in the text pugixml parsed: the file's bytes, converted to UTF-8 when
// they were in another encoding. Line ends are LF, CR LF or a lone CR, as pugixml reads them.
std::vector<std::ptrdiff_t> line_starts(std::string_view bytes, pugi::xml_encoding encoding)
{
    std::vector<std::ptrdiff_t> starts{0};
    // Walk the file's code points: `width` bytes each in the file, `out` bytes each once parsed.
    std::size_t unit = 1;
    bool big_endian = false;
    // `unit` is one code unit of the file: 1 byte for UTF-8, Latin-1 and other byte encodings, 2
    // for UTF-16, 4 for UTF-32.
    switch (encoding) {
    case pugi::encoding_utf16_le: unit = 2; break;
    case pugi::encoding_utf16_be: unit = 2; big_endian = true; break;
    case pugi::encoding_utf32_le: unit = 4; break;
    case pugi::encoding_utf32_be: unit = 4; big_endian = true; break;
    default: break;
    }
    const bool latin1 = encoding == pugi::encoding_latin1;
    // Builds one code unit most significant byte first, reading a little-endian unit from its last
    // byte back, so the UTF-16LE bytes 0A 00 give 0x000A, a line feed.
    auto read = [&](std::size_t i) -> unsigned long {
        unsigned long v = 0;
        for (std::size_t k = 0; k < unit; ++k) {
            const std::size_t at = big_endian ? i + k : i + unit - 1 - k;
            const unsigned char b = static_cast<unsigned char>(bytes[at]);
            v = (v << 8) | b;
        }
        return v;
    };
    std::ptrdiff_t out = 0;
    bool previous_cr = false;
    for (std::size_t i = 0; i + unit <= bytes.size();) {
        unsigned long cp = read(i);
        std::size_t width = unit;
        // A high surrogate with room for its low half stands for the whole pair: only its being
        // above 0xFFFF matters, counting 4 UTF-8 bytes for 4 file bytes.
        if (unit == 2 && cp >= 0xD800 && cp < 0xDC00 && i + 4 <= bytes.size()) {
            cp = 0x10000;  // a surrogate pair: one code point of four UTF-8 bytes
            width = 4;
        }
        std::ptrdiff_t produced = 1;
        // Latin-1 bytes from 0x80 up become two UTF-8 bytes, which moves `out` away from the file
        // offset.
        if (unit > 1) produced = utf8_length(cp);
        else if (latin1) produced = cp < 0x80 ? 1 : 2;
        // UTF-8 (and anything pugixml leaves as it is): one byte in, one byte out.
        if (cp == '\n') {
            // After a CR, the start already recorded there is moved past the LF, so "a\r\nb" gives
            // starts {0, 3}, not {0, 2, 3}.
            if (!previous_cr) starts.push_back(out + produced);
            else starts.back() = out + produced;
        } else if (cp == '\r') {
            starts.push_back(out + produced);
        }
        previous_cr = cp == '\r';
        out += produced;
        i += width;
    }
    return starts;
}

std::string trim(std::string s)
{
    const auto not_space = [](unsigned char c) { return !std::isspace(c); };
    s.erase(s.begin(), std::find_if(s.begin(), s.end(), not_space));
    s.erase(std::find_if(s.rbegin(), s.rend(), not_space).base(), s.end());
    return s;
}

}  // namespace

const char* Node::name() const { return node_ ? pugi::xml_node(node_).name() : ""; }

int Node::nChildNode(const char* name) const
{
    int n = 0;
    // Only element children count; text, comments and processing instructions are skipped.
    for (pugi::xml_node c : pugi::xml_node(node_).children()) {
        if (c.type() == pugi::node_element && (!name || std::strcmp(c.name(), name) == 0)) ++n;
    }
    return n;
}

Node Node::getChildNode(const char* name, int i) const
{
    for (pugi::xml_node c : pugi::xml_node(node_).children()) {
        if (c.type() != pugi::node_element || (name && std::strcmp(c.name(), name) != 0)) continue;
        // `i` counts down over matching children, so getChildNode("wp", 2) returns the third <wp>;
        // a negative i never reaches 0 and gives an empty node.
        if (i-- == 0) return Node(c.internal_object(), doc_);
    }
    return Node();
}

std::vector<Node> Node::getChildNodes(const char* name) const
{
    std::vector<Node> out;
    for (pugi::xml_node c : pugi::xml_node(node_).children())
        if (c.type() == pugi::node_element && (!name || std::strcmp(c.name(), name) == 0))
            out.push_back(Node(c.internal_object(), doc_));
    return out;
}

Node Node::findDescendant(const char* name) const
{
    if (!node_ || !name) return Node();
    const pugi::xml_node start(node_);
    // Pre-order walk without recursion: descend to a first child, else climb parents until one has
    // a next sibling, stopping on return to `start`, so `start` itself and its siblings are never
    // matched.
    pugi::xml_node n = start.first_child();
    while (n && n != start) {
        if (n.type() == pugi::node_element && std::strcmp(n.name(), name) == 0)
            return Node(n.internal_object(), doc_);
        if (n.first_child()) {
            n = n.first_child();
            continue;
        }
        while (n != start && !n.next_sibling()) n = n.parent();
        if (n == start) break;
        n = n.next_sibling();
    }
    return Node();
}

const char* Node::getAttribute(const char* name) const
{
    if (!node_) return nullptr;
    const pugi::xml_attribute a = pugi::xml_node(node_).attribute(name);
    // A missing attribute gives nullptr, which callers can tell from an empty value "".
    return a ? a.value() : nullptr;
}

std::string Node::getText() const
{
    std::string text;
    for (pugi::xml_node c : pugi::xml_node(node_).children()) {
        // Only direct text children are joined, so "<a> x <b>y</b> z </a>" gives "x  z".
        if (c.type() == pugi::node_pcdata || c.type() == pugi::node_cdata) text += c.value();
    }
    return trim(std::move(text));
}

int Node::line() const
{
    if (!node_ || !doc_) return 0;
    const std::ptrdiff_t offset = pugi::xml_node(node_).offset_debug();
    return offset < 0 ? 0 : doc_->line_of_offset(offset);
}

Node Node::parent() const
{
    if (!node_) return Node();
    const pugi::xml_node p = pugi::xml_node(node_).parent();
    // The root's parent is pugixml's document node, not an element, so it answers empty.
    return p && p.type() == pugi::node_element ? Node(p.internal_object(), doc_) : Node();
}

Document::Document() : impl_(std::make_unique<Impl>()) {}
Document::~Document() = default;

bool Document::openFile(const std::string& path, std::string* error)
{
    // Cleared first so unreadable() describes only this call.
    unreadable_ = false;
    std::string bytes;
    const platform::ReadResult read = platform::read_regular_file(path, max_file_bytes, bytes);
    if (!read) {
        unreadable_ = true;
        impl_->doc.reset();
        if (error) *error = read.message;
        return false;
    }
    return parse(bytes, path, error);
}

Node Document::openFileHelper(const std::string& path, const char* root_tag, std::string* error)
{
    if (!openFile(path, error)) return Node();
    const Node r = root();
    // With no root_tag or a matching document element, that element is returned; otherwise the
    // first match of a pre-order walk.
    if (!root_tag || std::strcmp(r.name(), root_tag) == 0) return r;
    for (const Node& n : elements()) {
        if (std::strcmp(n.name(), root_tag) == 0) return n;
    }
    // The message gives the root's line; `r` is valid because openFile succeeds only with a
    // document element.
    if (error) *error = path + ":" + std::to_string(r.line()) + ": no element <" + root_tag + ">";
    return Node();
}

bool Document::parse(std::string_view bytes, const std::string& name, std::string* error)
{
    impl_->name = name;
    const pugi::xml_parse_result r =
        impl_->doc.load_buffer(bytes.data(), bytes.size(), pugi::parse_default, pugi::encoding_auto);
    // Built before the result is checked so the malformed-XML message can turn pugixml's error
    // offset into a line.
    impl_->line_starts = line_starts(bytes, r.encoding);
    if (!r) {
        impl_->doc.reset();
        if (error) {
            *error = name + ":" + std::to_string(line_of_offset(r.offset)) + ": malformed XML (" +
                     r.description() + ")";
        }
        return false;
    }
    if (!impl_->doc.document_element()) {
        if (error) *error = name + ":1: no XML element";
        return false;
    }
    return true;
}

Node Document::root() const
{
    const pugi::xml_node e = impl_->doc.document_element();
    return e ? Node(e.internal_object(), this) : Node();
}

std::vector<Node> Document::elements() const
{
    std::vector<Node> out;
    // Gathers raw pointers during traverse and wraps them afterwards; returning true walks to the
    // end.
    struct Walker : pugi::xml_tree_walker {
        std::vector<pugi::xml_node_struct*> found;
        bool for_each(pugi::xml_node& n) override
        {
            if (n.type() == pugi::node_element) found.push_back(n.internal_object());
            return true;
        }
    } walker;
    impl_->doc.traverse(walker);
    out.reserve(walker.found.size());
    for (pugi::xml_node_struct* n : walker.found) out.push_back(Node(n, this));
    return out;
}

int Document::line_of_offset(std::ptrdiff_t offset) const
{
    const auto& s = impl_->line_starts;
    return static_cast<int>(std::upper_bound(s.begin(), s.end(), offset) - s.begin());
}

}  // namespace platform::xml

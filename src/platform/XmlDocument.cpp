/*
 * Puts a small tree interface over pugixml. Parse first rewrites element names through
 * NormaliseNames into the form XmlName produces, then loads the result and requires exactly one
 * document element. XmlNode keeps only the raw pugixml node pointer and wraps it again on each
 * call, so a handle stays usable only while its document lives and is not reset. ToString
 * serialises with indentation and turns each LF into CR LF; Save writes that text to a file.
 */
#include "platform/XmlDocument.h"

#include <pugixml.hpp>

#include <cctype>
#include <fstream>
#include <sstream>

namespace sm {

namespace {

bool IsSpace(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }
bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// Copies `text` with the element names of start and end tags brought into
// the form XmlName gives. Everything else (attributes, text, comments,
// declarations, CDATA) passes unchanged.
std::string NormaliseNames(std::string_view text) {
  std::string out;
  // The extra sixteenth leaves room for the underscores that renaming adds.
  out.reserve(text.size() + text.size() / 16);
  std::size_t i = 0;
  const std::size_t n = text.size();
  // Copies from i through the end marker; when the marker is missing it copies to the end of the
  // text and leaves the parser to report the unterminated construct.
  auto copyUntil = [&](std::string_view end) {
    const std::size_t e = text.find(end, i);
    const std::size_t stop = e == std::string_view::npos ? n : e + end.size();
    out.append(text.substr(i, stop - i));
    i = stop;
  };
  while (i < n) {
    const std::size_t lt = text.find('<', i);
    if (lt == std::string_view::npos) {
      out.append(text.substr(i));
      break;
    }
    out.append(text.substr(i, lt - i));
    i = lt;
    const std::string_view rest = text.substr(i);
    // Comments and CDATA are copied verbatim because a "<" inside them does not start a tag.
    if (rest.starts_with("<!--")) {
      copyUntil("-->");
      continue;
    }
    if (rest.starts_with("<![CDATA[")) {
      copyUntil("]]>");
      continue;
    }
    if (rest.starts_with("<?") || rest.starts_with("<!")) {
      copyUntil(">");
      continue;
    }
    // A start or end tag: "<" ["/"] name [content] ">".
    std::size_t p = i + 1;
    const bool closing = p < n && text[p] == '/';
    if (closing) ++p;
    std::size_t nameEnd = p;
    while (nameEnd < n && !IsSpace(text[nameEnd]) && text[nameEnd] != '>' && text[nameEnd] != '/' &&
           text[nameEnd] != '=')
      ++nameEnd;
    const std::size_t gt = text.find('>', nameEnd);
    // With an empty name, as in "< a" or "</>", or with no ">" left, only "<" or "</" is copied,
    // and scanning resumes after it as plain text.
    if (nameEnd == p || gt == std::string_view::npos) {
      // Not a tag the parser could read either way; it reports it.
      out.append(text.substr(i, p - i));
      i = p;
      continue;
    }
    std::string name(text.substr(p, nameEnd - p));
    // Content after the name up to ">" (without a trailing "/"): a name with
    // blanks when it holds bare words only.
    std::string_view content = text.substr(nameEnd, gt - nameEnd);
    bool selfClosing = false;
    std::string_view words = content;
    while (!words.empty() && IsSpace(words.back())) words.remove_suffix(1);
    if (!words.empty() && words.back() == '/') {
      selfClosing = true;
      words.remove_suffix(1);
    }
    // Content without "=", quotes or "<" cannot be attributes, so its words join the name: "<Steel
    // number>" gives name "Steel", merged "_number" and "<Steel_number>", and its end tag gets the
    // same form.
    bool bare = words.find_first_of("=\"'<") == std::string_view::npos;
    std::string merged;
    if (bare) {
      std::size_t w = 0;
      while (w < words.size()) {
        while (w < words.size() && IsSpace(words[w])) ++w;
        const std::size_t b = w;
        while (w < words.size() && !IsSpace(words[w])) ++w;
        // Runs of blanks count as one separator, so "<a  b c>" becomes "<a_b_c>".
        if (w > b) merged += "_" + std::string(words.substr(b, w - b));
      }
    }
    out += closing ? "</" : "<";
    if (bare && !merged.empty()) {
      // XmlName then adds the leading underscore for a digit, so "<000>" becomes "<_000>".
      out += XmlName(name + merged);
      out += selfClosing ? "/>" : ">";
    } else {
      out += XmlName(name);
      // Content with attributes, including a trailing "/", is kept as written.
      out.append(content);
      out += '>';
    }
    i = gt + 1;
  }
  return out;
}

pugi::xml_node Node(pugi::xml_node_struct* p) { return pugi::xml_node(p); }

}  // namespace

std::string XmlName(std::string_view name) {
  std::string s;
  // Only blanks and a leading digit are changed; "1 a" gives "_1_a".
  if (!name.empty() && IsDigit(name.front())) s = "_";
  for (char c : name) s += IsSpace(c) ? '_' : c;
  return s;
}

// ---- XmlNode ------------------------------------------------------------------

std::string XmlNode::Name() const { return node_ ? Node(node_).name() : ""; }

std::string XmlNode::Text() const { return node_ ? Node(node_).text().get() : ""; }

void XmlNode::SetText(const std::string& text) {
  if (node_) Node(node_).text().set(text.c_str());
}

std::vector<XmlNode> XmlNode::Elements() const {
  std::vector<XmlNode> out;
  if (!node_) return out;
  for (pugi::xml_node c = Node(node_).first_child(); c; c = c.next_sibling())
    if (c.type() == pugi::node_element) out.push_back(XmlNode(c.internal_object()));
  return out;
}

XmlNode XmlNode::Element(int index) const {
  // Scans the children from the first one on every call, so a loop over Element(i) costs quadratic
  // time; Elements gives the same children in a single pass.
  if (!node_ || index < 0) return {};
  int k = 0;
  for (pugi::xml_node c = Node(node_).first_child(); c; c = c.next_sibling()) {
    if (c.type() != pugi::node_element) continue;
    if (k++ == index) return XmlNode(c.internal_object());
  }
  return {};
}

XmlNode XmlNode::AddElement(const std::string& name) {
  // Unlike the readers, which return empty results on an empty handle, adding to one throws.
  if (!node_) throw XmlError("XML: no element to add \"" + name + "\" to");
  pugi::xml_node c = Node(node_).append_child(name.c_str());
  if (!c) throw XmlError("XML: cannot add element \"" + name + "\"");
  return XmlNode(c.internal_object());
}

// ---- XmlDocument ----------------------------------------------------------------

XmlDocument::XmlDocument() : doc_(std::make_unique<pugi::xml_document>()) {}
XmlDocument::~XmlDocument() = default;
XmlDocument::XmlDocument(XmlDocument&&) noexcept = default;
XmlDocument& XmlDocument::operator=(XmlDocument&&) noexcept = default;

XmlDocument XmlDocument::Parse(std::string_view text) {
  XmlDocument d;
  const std::string normal = NormaliseNames(text);
  const pugi::xml_parse_result r = d.doc_->load_buffer(normal.data(), normal.size(), pugi::parse_default);
  if (!r) {
    // The offset counts in the text as given as long as no name was changed
    // before it; close enough to find the place.
    throw XmlError(std::string("not XML: ") + r.description() + " near character " + std::to_string(r.offset));
  }
  int roots = 0;
  // Only element nodes count; a declaration, comments or processing instructions at the top level
  // are allowed beside the root.
  for (pugi::xml_node c = d.doc_->first_child(); c; c = c.next_sibling()) roots += c.type() == pugi::node_element;
  if (roots == 0) throw XmlError("not XML: no document element");
  if (roots > 1) throw XmlError("not XML: more than one document element");
  return d;
}

XmlNode XmlDocument::Root() const {
  pugi::xml_node e = doc_->document_element();
  return e ? XmlNode(e.internal_object()) : XmlNode();
}

XmlNode XmlDocument::SetRoot(const std::string& name) {
  // Discards every node, so XmlNode handles taken earlier from this document no longer point
  // anywhere valid.
  doc_->reset();
  pugi::xml_node e = doc_->append_child(name.c_str());
  if (!e) throw XmlError("XML: cannot create \"" + name + "\"");
  return XmlNode(e.internal_object());
}

std::string XmlDocument::ToString() const {
  std::ostringstream s;
  doc_->save(s, "  ", pugi::format_indent, pugi::encoding_utf8);
  const std::string lf = s.str();
  std::string out;
  out.reserve(lf.size() + lf.size() / 16);
  for (char c : lf) {
    if (c == '\n') out += '\r';
    out += c;
  }
  return out;
}

void XmlDocument::Save(const std::filesystem::path& file) const {
  const std::string text = ToString();
  std::ofstream out(file, std::ios::binary | std::ios::trunc);
  // Each step runs only while the stream is good; closing flushes, so a failure during the flush
  // is also caught by the final check.
  if (out) out.write(text.data(), static_cast<std::streamsize>(text.size()));
  if (out) out.close();
  if (!out) throw XmlError("cannot write " + file.string());
}

}  // namespace sm

// A small XML document: a tree of named elements with text, built and read
// by position. Reading is lenient about two element names that older steel
// files carry although XML does not allow them: a name that starts with a
// digit ("000") is read as "_000", and a name with a blank inside
// ("Steel number") as "Steel_number". XmlName gives the same form for
// writing, so that what is written is well-formed XML.
#pragma once

#include <filesystem>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace pugi {
struct xml_node_struct;
class xml_document;
}  // namespace pugi

namespace sm {

// Text that is not XML, or a file that cannot be read or written.
class XmlError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// A handle to an element of a document; empty when it names nothing. Valid
// as long as its document lives.
class XmlNode {
 public:
  XmlNode() = default;
  explicit operator bool() const { return node_ != nullptr; }

  std::string Name() const;
  // The element's own text ("" when it has none).
  std::string Text() const;
  void SetText(const std::string& text);

  // Element children in document order (text and comments do not count).
  std::vector<XmlNode> Elements() const;
  // Element child number `index` (0-based); empty when there is none.
  XmlNode Element(int index) const;
  // Appends an element child and returns it.
  XmlNode AddElement(const std::string& name);

 private:
  friend class XmlDocument;
  explicit XmlNode(pugi::xml_node_struct* node) : node_(node) {}
  pugi::xml_node_struct* node_ = nullptr;
};

class XmlDocument {
 public:
  XmlDocument();
  ~XmlDocument();
  XmlDocument(XmlDocument&&) noexcept;
  XmlDocument& operator=(XmlDocument&&) noexcept;

  // Parses a document held in memory. Throws XmlError saying where the text
  // stops being XML.
  static XmlDocument Parse(std::string_view text);

  // The document element; empty before SetRoot on a new document.
  XmlNode Root() const;
  // Replaces the whole document by a new document element.
  XmlNode SetRoot(const std::string& name);

  // The document as text: declaration, two blanks of indent per level,
  // lines ending CR LF.
  std::string ToString() const;
  // Writes ToString into a file. Throws XmlError when it cannot.
  void Save(const std::filesystem::path& file) const;

 private:
  std::unique_ptr<pugi::xml_document> doc_;
};

// An element name as XML allows it: a blank becomes "_", a leading digit
// gets "_" in front.
std::string XmlName(std::string_view name);

}  // namespace sm

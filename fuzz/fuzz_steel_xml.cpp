// The XML document adapter and the steel reader of the host's XML text: a
// document that parses is walked whole and written again; a steel text that
// is read is written to every steel file the library makes.
#include <cstdint>
#include <functional>
#include <string>

#include "FuzzSupport.h"
#include "platform/XmlDocument.h"
#include "steel/UoSteel.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  smfuzz::Home();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  try {
    const sm::XmlDocument doc = sm::XmlDocument::Parse(text);
    std::size_t names = 0;
    std::function<void(const sm::XmlNode&, int)> walk = [&](const sm::XmlNode& n, int depth) {
      names += n.Name().size() + n.Text().size();
      if (depth < 64)
        for (const sm::XmlNode& c : n.Elements()) walk(c, depth + 1);
    };
    if (doc.Root()) walk(doc.Root(), 0);
    (void)doc.Root().Element(1).Element(7);
    (void)doc.ToString();
  } catch (const sm::XmlError&) {
  }

  sm::ToSteel steel;
  try {
    steel.ReadToXMLStringS(text);
  } catch (const sm::SteelExchangeError&) {
    return 0;
  }
  steel.Evalue();
  try {
    const auto dir = smfuzz::Home() / "steel-out";
    std::filesystem::create_directories(dir);
    steel.ReadToXML(steel.WriteToXML(dir));
    steel.SteelWrite(dir / "steel.DAT");
    steel.WriteToXLSX(dir);
    steel.WriteToMat(dir);
  } catch (const std::exception&) {
    // A file that cannot be written is reported, not crashed on.
  }
  return 0;
}

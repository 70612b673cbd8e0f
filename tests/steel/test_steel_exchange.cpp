// The steel record in its exchange forms: the XML document (written, read
// back, and the host's text), the property dump, the workbook and the
// MAT-file. A refused document leaves the record as it was.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

#include "platform/Workbook.h"
#include "platform/XmlDocument.h"
#include "steel/UoSteel.h"
#include "steel/uMat.h"
#include "support/TestSupport.h"

using namespace sm;
namespace fs = std::filesystem;

namespace {

// Reads the whole file in binary mode, so "\r\n" line ends reach the caller unchanged; a file that
// cannot be opened gives an empty string.
std::string ReadAll(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Replaces only the first occurrence. If `from` is absent, the ASSERT fails the test with `from`
// as its message and returns from this helper, leaving `s` unchanged.
void Replace(std::string& s, const std::string& from, const std::string& to) {
  const auto at = s.find(from);
  ASSERT_NE(at, std::string::npos) << from;
  s.replace(at, from.size(), to);
}

// Everything of the record that a reader may change.
struct Record {
  // Identity and table size; `rows` is taken from TableRows and bounds the table columns below.
  int id, group, rows;
  std::string number, grade, standard;
  // Indexed by element number from 0 to NElements - 1, one entry per element for each of the four
  // composition views.
  std::vector<double> ids, min, max, actual;
  double tliqIds, tsolIds, tliq, tsol;
  // Table columns, each holding one value per row, in row order.
  std::vector<double> t, k, c, d, h, v, cont, alfa;
  std::vector<int> zn;

  // Takes the snapshot through the public getters, so a comparison sees what a caller of the
  // record would see.
  explicit Record(ToSteel& s)
      : id(s.FID_Steel), group(s.FGroup), rows(s.TableRows()), number(s.FSTEEL_NUMBER), grade(s.FGrade),
        standard(s.FSTANDARD), tliqIds(s.FTLikvidusIDS), tsolIds(s.FTsolidusIDS), tliq(s.FTLikvidus),
        tsol(s.FTsolidus) {
    for (int e = 0; e < NElements; ++e) {
      ids.push_back(s.IdsComposition(static_cast<TElement>(e)));
      min.push_back(s.Min(static_cast<TElement>(e)));
      max.push_back(s.Max(static_cast<TElement>(e)));
      actual.push_back(s.Actual(static_cast<TElement>(e)));
    }
    for (int i = 0; i < rows; ++i) {
      t.push_back(s.GetTemperature(i));
      k.push_back(s.GetConductivity(i));
      c.push_back(s.GetCapacity(i));
      d.push_back(s.GetDensity(i));
      h.push_back(s.GetEntalphy(i));
      v.push_back(s.GetViscosity(i));
      cont.push_back(s.GetContraction(i));
      alfa.push_back(s.GetAlfa(i));
      zn.push_back(s.GetZn(i));
    }
  }
  // Doubles are compared with exact ==, so a round trip passes only if every value comes back bit
  // for bit.
  bool SameTable(const Record& o) const {
    return rows == o.rows && t == o.t && k == o.k && c == o.c && d == o.d && h == o.h && v == o.v && cont == o.cont &&
           alfa == o.alfa && zn == o.zn;
  }
  // Covers every captured field. The refusal tests use it to show that a failed read left the
  // record untouched.
  bool operator==(const Record& o) const {
    return id == o.id && group == o.group && number == o.number && grade == o.grade && standard == o.standard &&
           ids == o.ids && min == o.min && max == o.max && actual == o.actual && tliqIds == o.tliqIds &&
           tsolIds == o.tsolIds && tliq == o.tliq && tsol == o.tsol && SameTable(o);
  }
};

// The built-in steel with limits and an identity that differ from the
// defaults, so that a round trip shows each of them.
void Distinguish(ToSteel& s) {
  s.FGroup = 7;
  s.FGrade = "DC04";
  s.FSTANDARD = "EN 10130";
  s.FSTEEL_NUMBER = "1.0338";
  for (int e = 0; e < NElements; ++e) {
    // Element e gets limits 0.001*e and 0.1 + 0.01*e. For e = 3 that is 0.003 and 0.13, so each
    // element differs from its neighbours and a shifted column would show.
    s.Min(static_cast<TElement>(e)) = 0.001 * e;
    s.Max(static_cast<TElement>(e)) = 0.1 + 0.01 * e;
  }
}

// A host's document: the written one with one more element after "Group"
// and the element names of the original writer ("Steel number", "000").
std::string HostDocument(const fs::path& written) {
  std::string x = ReadAll(written);
  std::string host;
  // Only the first opening and closing tag are renamed, which matches the single identity element
  // of the written document.
  Replace(x, "<Steel_number>", "<Steel number>");
  Replace(x, "</Steel_number>", "</Steel number>");
  // Adds an element the reader does not know, to check that it is skipped.
  Replace(x, "</Group>", "</Group>\r\n    <Customer>Kelmora works</Customer>");
  // Row names back to digits only.
  for (std::size_t at = 0; (at = x.find("<_", at)) != std::string::npos;) x.erase(at + 1, 1);
  // In a closing tag such as "</_000>" the underscore sits two characters after the match.
  for (std::size_t at = 0; (at = x.find("</_", at)) != std::string::npos;) x.erase(at + 2, 1);
  return x;
}

}  // namespace

TEST(SteelXml, WrittenDocumentIsWellFormedAndReadsBackToTheSameRecord) {
  smtest::TempDir dir;
  ToSteel s;
  Distinguish(s);
  // The file name is built from the steel number plus ".xml".
  const fs::path file = s.WriteToXML(dir.path());
  EXPECT_EQ(file.filename(), "1.0338.xml");

  const std::string text = ReadAll(file);
  // rfind with position 0 tests only for a prefix, here the XML declaration.
  EXPECT_EQ(text.rfind("<?xml", 0), 0u);
  // The writer uses CRLF line ends and two-space indentation per level.
  EXPECT_NE(text.find("\r\n  <STEEL>\r\n    <Steel_number>1.0338</Steel_number>"), std::string::npos);
  const XmlDocument doc = XmlDocument::Parse(text);
  std::vector<std::string> names;
  // Under the root, element 0 is Version, element 1 is STEEL and element 2 is ThermoPhysical, as
  // in the hand-built document of the refusal test.
  for (const XmlNode& n : doc.Root().Element(1).Elements()) names.push_back(n.Name());
  EXPECT_EQ(names, (std::vector<std::string>{"Steel_number", "Group", "Grade", "Standard", "Composition",
                                             "Composition_Min", "Composition_Max", "Temperatures"}));
  const XmlNode thermo = doc.Root().Element(2);
  // ThermoPhysical starts with the row count, then 383 rows named "_000" to "_382", so child 383
  // is the last row.
  EXPECT_EQ(thermo.Element(0).Text(), "383");
  EXPECT_EQ(thermo.Element(1).Name(), "_000");
  EXPECT_EQ(thermo.Element(383).Name(), "_382");
  // STEEL's eighth child is Temperatures, and its fifth child is named "Ceq".
  EXPECT_EQ(doc.Root().Element(1).Element(7).Element(4).Name(), "Ceq");

  // Read back into a steel of another table: the table, the composition of
  // the text, its liquidus and solidus and the identity come back exactly.
  const Record before(s);
  ToSteel t;
  // Gives `t` a three-row table that differs from `s`, so that reading must replace the table
  // rather than merge into it.
  t.ReadIDSStringS("#<1>\n#\n#\n#\n#\n#\n#\n#\n1500 1 1 1 1 1 1 1 *\n1000 1 1 1 1 1 1 1 *\n20 1 1 1 1 1 1 1 *\n");
  t.ReadToXML(file);
  const Record after(t);
  EXPECT_TRUE(after.SameTable(before));
  // The composition of the text and the IDS liquidus and solidus travel in the document too, not
  // only the table.
  EXPECT_EQ(after.ids, before.ids);
  EXPECT_EQ(after.number, "1.0338");
  EXPECT_EQ(after.group, 7);
  EXPECT_EQ(after.tliqIds, before.tliqIds);
  EXPECT_EQ(after.tsolIds, before.tsolIds);
}

TEST(SteelXml, HostDocumentWithOneMoreElementIsRead) {
  smtest::TempDir dir;
  ToSteel s;
  Distinguish(s);
  // These are set apart from the IDS values so the read-back can tell the two pairs apart.
  s.FTLikvidus = 1531.25;
  s.FTsolidus = 1505.5;
  const Record want(s);
  const std::string host = HostDocument(s.WriteToXML(dir.path()));
  // Guards that HostDocument really turned the row names back into digits only.
  ASSERT_NE(host.find("<000>"), std::string::npos);

  ToSteel t;
  t.ReadToXMLStringS(host);
  Record got(t);
  EXPECT_TRUE(got.SameTable(want));
  EXPECT_EQ(got.number, want.number);
  EXPECT_EQ(got.group, 7);
  EXPECT_EQ(got.grade, "DC04");
  EXPECT_EQ(got.standard, "EN 10130");
  EXPECT_EQ(got.ids, want.ids);
  EXPECT_EQ(got.min, want.min);
  EXPECT_EQ(got.max, want.max);
  EXPECT_EQ(got.tliqIds, want.tliqIds);
  EXPECT_EQ(got.tsol, 1505.5);
  // The composition stays in the text's composition until Evalue.
  EXPECT_EQ(t.FC, 0.0);
  t.Evalue();
  EXPECT_EQ(t.FC, want.ids[static_cast<int>(TElement::C)]);
}

TEST(SteelXml, RefusedDocumentsChangeNothing) {
  smtest::TempDir dir;
  ToSteel s;
  // Every refusal case starts from the host form of the document.
  const std::string good = HostDocument(s.WriteToXML(dir.path()));
  struct Case {
    const char* what;
    std::function<std::string()> text;
    const char* why;  // part of the reason given
  };
  // Every occurrence of `from` becomes `to`.
  auto edit = [&](const std::string& from, const std::string& to) {
    return [=] {
      std::string x = good;
      // Advancing past the inserted text keeps a `to` that contains `from` from being matched
      // again.
      for (std::size_t at = 0; (at = x.find(from, at)) != std::string::npos; at += to.size()) x.replace(at, from.size(), to);
      return x;
    };
  };
  // Removes from the first `from` to the end of the first `to`. Both must be present, with `from`
  // first.
  auto drop = [&](const std::string& from, const std::string& to) {
    return [=] {
      std::string x = good;
      const auto a = x.find(from), b = x.find(to);
      x.erase(a, b + to.size() - a);
      return x;
    };
  };
  // Pads with rows until the text exceeds MaxIdsTextBytes. The size limit is then expected to
  // refuse the document, the reason holding "larger than", with no row-count reason.
  const std::string rows1e6 = [] {
    std::string x = "<SMSTEEL><Version>1.0</Version><STEEL/><ThermoPhysical><Dimsize>1000000</Dimsize>";
    while (x.size() <= MaxIdsTextBytes) x += "<r><a>1</a></r>";
    return x + "</ThermoPhysical></SMSTEEL>";
  }();
  const Case cases[] = {
      {"not XML", [] { return std::string("SMSTEEL 1.0 and some text that is no XML at all, of more than 80 chars"); },
       "not XML"},
      {"wrong root", edit("SMSTEEL>", "STEELS>"), "root element"},
      {"missing position", drop("<Temperatures>", "</Temperatures>"), "element 8 of STEEL is missing"},
      {"non-numeric cell", edit("<Temperature>0</Temperature>", "<Temperature>zero</Temperature>"), "is not a number"},
      {"not finite", edit("<Temperature>0</Temperature>", "<Temperature>nan</Temperature>"), "row 0 Temperature"},
      {"too few values in a row", edit("<Sign>0</Sign>", ""), "9 values expected"},
      {"more rows announced than given", edit("<Dimsize>383</Dimsize>", "<Dimsize>384</Dimsize>"), "384 rows announced"},
      {"row count beyond the table", edit("<Dimsize>383</Dimsize>", "<Dimsize>1000000</Dimsize>"), "table capacity"},
      {"negative row count", edit("<Dimsize>383</Dimsize>", "<Dimsize>-1</Dimsize>"), "negative row count"},
      {"descending temperatures", edit("<Temperature>0</Temperature>", "<Temperature>3000</Temperature>"), "ascending"},
      {"10^6 rows, beyond 2 MiB", [&] { return rows1e6; }, "larger than"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ToSteel t;
    // A non-default group lets the comparison catch a read that changed part of the record before
    // failing.
    t.FGroup = 5;
    const Record before(t);
    try {
      t.ReadToXMLStringS(c.text());
      // Reached only if the read returned without throwing.
      ADD_FAILURE() << "read";
    } catch (const SteelExchangeError& e) {
      EXPECT_NE(std::string(e.what()).find(c.why), std::string::npos) << e.what();
    }
    // Whatever the reason, the whole record must equal its snapshot from before the read.
    EXPECT_TRUE(Record(t) == before);
  }
}

TEST(SteelXml, EmptyTableGivesNoRowsAndAnEmptyDump) {
  smtest::TempDir dir;
  ToSteel s;
  std::string host = HostDocument(s.WriteToXML(dir.path()));
  // Drop every row and announce none.
  const auto first = host.find("<000>");
  const auto end = host.find("</ThermoPhysical>");
  host.erase(first, end - first);
  Replace(host, "<Dimsize>383</Dimsize>", "<Dimsize>0</Dimsize>");
  ToSteel t;
  t.ReadToXMLStringS(host);
  EXPECT_EQ(t.TableRows(), 0);
  const XmlDocument doc = XmlDocument::Parse(ReadAll(t.WriteToXML(dir.path())));
  // Writing an empty table gives ThermoPhysical with just its row count, "0".
  ASSERT_EQ(doc.Root().Element(2).Elements().size(), 1u);
  EXPECT_EQ(doc.Root().Element(2).Element(0).Text(), "0");
  const fs::path dump = dir.path() / "Steel01.DAT";
  t.SteelWrite(dump);
  ASSERT_TRUE(fs::exists(dump));
  // With no rows the dump is a file of zero bytes, not a missing file.
  EXPECT_EQ(fs::file_size(dump), 0u);
  // Without a table the properties come from the composition.
  t.Evalue();
  // Enthalpy from the composition must still rise with temperature.
  EXPECT_GT(t.GetVlEntalphy(1600), t.GetVlEntalphy(100));
}

TEST(SteelDump, RowsInFixedWidthsWithTheViscosityCapped) {
  smtest::TempDir dir;
  ToSteel s;
  const fs::path dump = dir.path() / "Steel01.DAT";
  s.SteelWrite(dump);
  const auto lines = smtest::ReadLines(dump);
  // The dump has one line per table row.
  ASSERT_EQ(static_cast<int>(lines.size()), s.TableRows());
  EXPECT_NE(ReadAll(dump).find("\r\n"), std::string::npos);
  // Widths 6, 6, 6, 7, 12, 12, 12, 12 and 4, separated by ";".
  const std::vector<std::size_t> widths = {6, 6, 6, 7, 12, 12, 12, 12, 4};
  for (const std::string& line : {lines.front(), lines.back()}) {
    std::vector<std::size_t> got;
    std::size_t from = 0;
    // Collects the length of each ';'-separated field, then the last field after the final ';'.
    // The first and last lines must both give all nine widths.
    for (std::size_t at; (at = line.find(';', from)) != std::string::npos; from = at + 1) got.push_back(at - from);
    got.push_back(line.size() - from);
    EXPECT_EQ(got, widths) << line;
  }
  // The 1000 degC row holds 5.9e18 mPa s in the text.
  int row = -1;
  for (int i = 0; i < s.TableRows(); ++i)
    if (s.GetTemperature(i) == 1000) row = i;
  ASSERT_GE(row, 0);
  EXPECT_EQ(lines[static_cast<std::size_t>(row)].substr(0, 6), "1000.0");
  // The viscosity is capped at 9999999.99. With four decimals it prints as "9999999.9900", exactly
  // 12 characters, the width of its field.
  EXPECT_NE(lines[static_cast<std::size_t>(row)].find(";9999999.9900;"), std::string::npos);
  // The getter returns the capped value as well, not the one in the text.
  EXPECT_EQ(s.GetViscosity(row), 9999999.99);
  // A file that cannot be written is an error for the caller.
  EXPECT_THROW(s.SteelWrite(dir.path() / "no" / "such" / "dir" / "Steel01.DAT"), std::runtime_error);
}

TEST(SteelWorkbook, WrittenSheetsReadBackToTheSameRecord) {
  smtest::TempDir dir;
  ToSteel s;
  Distinguish(s);
  // A nonzero actual carbon shows that the actual composition takes part in the round trip.
  s.FC = 0.05;
  const fs::path file = s.WriteToXLSX(dir.path());
  EXPECT_EQ(file.filename(), "1.0338.xlsx");
  const Workbook xls = Workbook::Open(file);
  ASSERT_EQ(xls.SheetCount(), 2);
  EXPECT_EQ(xls.Sheet(0).Name(), "STEEL");
  EXPECT_EQ(xls.Sheet(1).Name(), "DATA");
  EXPECT_EQ(xls.Sheet(0).AsString(2, 0), "STEEL NUMBER");
  EXPECT_EQ(xls.Sheet(0).FormatOf(2, 0), "F1");
  EXPECT_EQ(xls.Sheet(0).AsString(19, 3), "Co [wt%]");
  // The expected text carries the degree sign in UTF-8.
  EXPECT_EQ(xls.Sheet(0).AsString(0, 11), "Tliqudus [\xC2\xB0" "C]");
  EXPECT_EQ(xls.Sheet(1).AsString(5, 0), "Viskosity");
  EXPECT_EQ(xls.Sheet(1).AsString(3, 1), "[kg/m^3]");

  const Record want(s);
  ToSteel t;
  t.ReadToXLSX(file);
  // Every captured field, actual composition included, must come back equal.
  EXPECT_TRUE(Record(t) == want);
}

TEST(SteelWorkbook, BadWorkbookChangesNothing) {
  smtest::TempDir dir;
  ToSteel s;
  const fs::path file = s.WriteToXLSX(dir.path());
  Workbook xls = Workbook::Open(file);
  // Puts text where the DATA sheet holds a number, so the read must fail.
  xls.Sheet(1).SetString(2, 10, "dense");
  xls.Save(dir.path() / "bad.xlsx");
  ToSteel t;
  t.FGroup = 3;
  const Record before(t);
  EXPECT_THROW(t.ReadToXLSX(dir.path() / "bad.xlsx"), SteelExchangeError);
  // A missing file is reported as SteelExchangeError too, not as a plain I/O error.
  EXPECT_THROW(t.ReadToXLSX(dir.path() / "missing.xlsx"), SteelExchangeError);
  // Neither failed read may change the record.
  EXPECT_TRUE(Record(t) == before);
}

// ---- MAT-file ------------------------------------------------------------------

namespace {

// memcpy avoids an unaligned read. The value is taken in host byte order.
uint32_t U32(const std::string& b, std::size_t at) {
  uint32_t v;
  std::memcpy(&v, b.data() + at, 4);
  return v;
}

// `smallName` and `smallData` record whether that subelement used the 8-byte small form.
struct MatVariable {
  std::string name;
  uint32_t mxClass = 0, dataType = 0, rows = 0, cols = 0;
  bool smallName = false, smallData = false;
  std::string data;
};

// Walks the matrix elements after the header.
std::vector<MatVariable> ParseMat(const std::string& b) {
  std::vector<MatVariable> out;
  // Skips the 128-byte MAT-file header.
  std::size_t at = 128;
  while (at + 8 <= b.size()) {
    // Type 14 is miMATRIX; every top-level element must be a matrix.
    EXPECT_EQ(U32(b, at), 14u);
    const std::size_t size = U32(b, at + 4), end = at + 8 + size;
    // Elements are padded to 8 bytes, so each size must be a multiple of 8.
    EXPECT_EQ(size % 8, 0u);
    std::size_t p = at + 8;
    // Subelements: a tag, or the small form with the size in the upper half.
    auto sub = [&](uint32_t& type, std::string& data, bool& small) {
      const uint32_t w = U32(b, p);
      small = (w >> 16) != 0;
      if (small) {
        type = w & 0xFFFF;
        data = b.substr(p + 4, w >> 16);
        p += 8;
      } else {
        type = w;
        const uint32_t n = U32(b, p + 4);
        data = b.substr(p + 8, n);
        p += 8 + (n + 7) / 8 * 8;
      }
    };
    MatVariable v;
    uint32_t type;
    std::string data;
    bool small;
    sub(type, data, small);
    // Type 6 (miUINT32) holds the array flags; the class is their low byte.
    EXPECT_EQ(type, 6u);
    v.mxClass = U32(data, 0) & 0xFF;
    sub(type, data, small);
    // Type 5 (miINT32) holds the dimensions, rows first.
    EXPECT_EQ(type, 5u);
    v.rows = U32(data, 0);
    v.cols = U32(data, 4);
    sub(type, v.name, v.smallName);
    // Type 1 (miINT8) holds the name.
    EXPECT_EQ(type, 1u);
    sub(v.dataType, v.data, v.smallData);
    // The four subelements must fill the matrix element exactly.
    EXPECT_EQ(p, end);
    out.push_back(v);
    at = end;
  }
  // No stray bytes may follow the last element.
  EXPECT_EQ(at, b.size());
  return out;
}

}  // namespace

TEST(SteelMat, FileHoldsTheTableCodesAndComposition) {
  smtest::TempDir dir;
  ToSteel s;
  const std::string b = ReadAll(s.WriteToMat(dir.path()));
  ASSERT_GE(b.size(), 128u);
  EXPECT_EQ(b.substr(0, 50), "matlab 5.0 MAT-file, Platform: PCWIN, Created on: ");
  // Bytes 124 to 127 hold version 0x0100 and the "IM" byte-order mark of a little-endian file.
  EXPECT_EQ(b.substr(124, 4), std::string("\x00\x01IM", 4));
  const auto vars = ParseMat(b);
  ASSERT_EQ(vars.size(), 30u);
  EXPECT_EQ(vars[0].name, "SteelTemperature");
  // Class 6 is mxDOUBLE_CLASS and data type 9 is miDOUBLE; each column is one row vector.
  EXPECT_EQ(vars[0].mxClass, 6u);
  EXPECT_EQ(vars[0].dataType, 9u);
  EXPECT_EQ(vars[0].rows, 1u);
  EXPECT_EQ(vars[0].cols, static_cast<uint32_t>(s.FTemperature.size()));
  double t1;
  // Offset 8 skips the first double to read the second temperature.
  std::memcpy(&t1, vars[0].data.data() + 8, 8);
  EXPECT_EQ(t1, s.FTemperature[1]);
  EXPECT_EQ(vars[8].name, "SteelSign");
  // The Sign codes are written as mxINT32_CLASS with miINT32 data.
  EXPECT_EQ(vars[8].mxClass, 12u);
  EXPECT_EQ(vars[8].dataType, 5u);
  EXPECT_EQ(vars[8].cols, static_cast<uint32_t>(s.IDSzn.size()));
  EXPECT_EQ(vars[9].name, "SteelCwt");
  // Each composition value is a 1x1 scalar.
  EXPECT_EQ(vars[9].cols, 1u);
  EXPECT_EQ(vars[27].name, "SteelCOwt");
  EXPECT_EQ(vars[29].name, "SteelTsolidus");
  double ts;
  // The solidus stored is the IDS one, not FTsolidus.
  std::memcpy(&ts, vars[29].data.data(), 8);
  EXPECT_EQ(ts, s.FTsolidusIDS);
}

TEST(SteelMat, ShortNamesAndSingleIntegersUseTheSmallForm) {
  struct Case {
    const char* name;
    int values;
    bool smallName, smallData;
  };
  const Case cases[] = {
      {"Tl", 1, true, true}, {"Code", 1, true, true}, {"Codes", 1, false, true}, {"Tl", 2, true, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.name) + " x" + std::to_string(c.values));
    TMatWriter w("header");
    const int32_t v[2] = {12288, -7};
    w.WriteInt32Row(c.name, v, static_cast<std::size_t>(c.values));
    const auto vars = ParseMat(w.Bytes());
    ASSERT_EQ(vars.size(), 1u);
    EXPECT_EQ(vars[0].name, c.name);
    EXPECT_EQ(vars[0].smallName, c.smallName);
    EXPECT_EQ(vars[0].smallData, c.smallData);
    EXPECT_EQ(vars[0].data.size(), 4u * static_cast<std::size_t>(c.values));
  }
  TMatWriter w("x");
  // The header text is padded with spaces after "x".
  EXPECT_EQ(w.Bytes().substr(0, 2), "x ");
  try {
    // CompleteMtlTag without a prior PrimeMtlTag must throw MatError with this exact text.
    w.CompleteMtlTag();
    FAIL() << "no error";
  } catch (const MatError& e) {
    EXPECT_STREQ(e.what(), "PrimeMtlTag must be called before CompleteMtlTag");
  }
}

TEST(SteelFiles, SteelNumberCannotLeadOutOfTheDirectory) {
  smtest::TempDir dir;
  ToSteel s;
  s.FSTEEL_NUMBER = "../../x/..";
  // Each '/' becomes '_' while the dots stay, so no path separator is left.
  EXPECT_EQ(s.FileStem(), ".._.._x_..");
  // The written file lands directly in the given directory.
  EXPECT_EQ(s.WriteToMat(dir.path()).parent_path(), dir.path());
  s.FSTEEL_NUMBER = "..";
  // A stem of ".." alone is replaced by "steel".
  EXPECT_EQ(s.FileStem(), "steel");
}

TEST(XmlDocument, NamesOfOlderWritersAreReadTheOthersPassUnchanged) {
  struct Case {
    const char* text;
    std::vector<std::string> names;  // element names under the root
    std::string firstText;           // text of the first of them
  };
  // Digit-only names get a leading underscore and spaces become one underscore. Quoted attribute
  // values with spaces, comments, CDATA and the declaration make no elements, and entities are
  // decoded in text.
  const Case cases[] = {
      {"<r><000>5</000><001/></r>", {"_000", "_001"}, "5"},
      {"<r><Steel number>1.0338</Steel number></r>", {"Steel_number"}, "1.0338"},
      {"<r><Steel  number /><b>x</b></r>", {"Steel_number", "b"}, ""},
      {"<r><a x=\"1 2\" y='3'>t</a></r>", {"a"}, "t"},
      {"<?xml version=\"1.0\"?><!-- <000> --><r><![CDATA[<001>]]><a>&lt;b&gt;</a></r>", {"a"}, "<b>"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    const XmlDocument d = XmlDocument::Parse(c.text);
    std::vector<std::string> names;
    for (const XmlNode& n : d.Root().Elements()) names.push_back(n.Name());
    EXPECT_EQ(names, c.names);
    EXPECT_EQ(d.Root().Element(0).Text(), c.firstText);
  }
  // A default document's root converts to false, as does an out-of-range child, so neither throws.
  EXPECT_FALSE(XmlDocument().Root());
  EXPECT_FALSE(XmlDocument::Parse("<r/>").Root().Element(0));
  // Empty input, no element, a mismatched close, an unclosed root and two roots must each throw
  // XmlError.
  for (const char* bad : {"", "text", "<r><a></r>", "<r>", "<a/><b/>"}) EXPECT_THROW(XmlDocument::Parse(bad), XmlError) << bad;
  EXPECT_EQ(XmlName("Steel number"), "Steel_number");
  EXPECT_EQ(XmlName("042"), "_042");
}

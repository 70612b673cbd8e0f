// The steel record in its exchange forms: an XML document (the host's text,
// and files written and read back), the property dump, a workbook and a
// MAT-file. The readers gather everything into a TSteelRead first and change
// the record only when the whole document was good.
#include <algorithm>
#include <array>
#include <chrono>
#include <climits>
#include <cmath>
#include <fstream>
#include <iterator>

#include "core/UoDef.h"
#include "core/UoLog.h"
#include "core/UoSheet.h"
#include "platform/DelphiFormat.h"
#include "platform/SysInfo.h"
#include "platform/Workbook.h"
#include "platform/Worker.h"
#include "platform/XmlDocument.h"
#include "steel/UoSteel.h"
#include "steel/uMat.h"

namespace sm {

namespace fs = std::filesystem;

namespace {

// Order of the elements in the exchange files: C .. H, then Co.
constexpr std::array<TElement, NElements> kFileOrder = {
    TElement::C,  TElement::Si, TElement::Mn, TElement::P,  TElement::S,  TElement::Ni, TElement::Cu,
    TElement::Cr, TElement::Al, TElement::Mo, TElement::N,  TElement::Nb, TElement::Ti, TElement::V,
    TElement::Ca, TElement::B,  TElement::O,  TElement::H,  TElement::Co};
// Child names for the XML writer in kFileOrder, with cobalt written "co". The readers go by
// position, so these names are only written, never checked.
constexpr std::array<const char*, NElements> kXmlElementNames = {
    "C", "Si", "Mn", "P", "S", "Ni", "Cu", "Cr", "Al", "Mo", "N", "Nb", "Ti", "V", "Ca", "B", "O", "H", "co"};
// Column headers of the composition block, in the same file order.
constexpr std::array<const char*, NElements> kSheetElementNames = {
    "C  [wt%]", "Si [wt%]", "Mn [wt%]", "P  [wt%]", "S  [wt%]", "Ni [wt%]", "Cu [wt%]", "Cr [wt%]", "Al [wt%]", "Mo [wt%]",
    "N  [wt%]", "Nb [wt%]", "Ti [wt%]", "V  [wt%]", "Ca [wt%]", "B  [wt%]", "O  [wt%]", "H  [wt%]", "Co [wt%]"};
// The first eight name the row values in the order that the XML rows and the DATA sheet use, which
// is not the member order. The ninth is the integer event code.
constexpr std::array<const char*, 9> kRowNames = {"Temperature", "Conductivity", "Capacity", "Density", "Enthalpy",
                                                  "Viscosity",   "Contraction",  "Alfa",     "Sign"};

using TComposition = std::array<double, NElements>;  // indexed by TElement

// The property table as a reader found it.
struct TTableRead {
  // Row count; Resize keeps every array at exactly this length.
  int rows = 0;
  T1Ddouble t, k, c, d, h, v, cont, alfa;
  std::vector<int> zn;
  std::vector<std::string> sign;

  void Resize(int n) {
    rows = n;
    for (T1Ddouble* a : {&t, &k, &c, &d, &h, &v, &cont, &alfa}) a->assign(static_cast<std::size_t>(n), 0.0);
    zn.assign(static_cast<std::size_t>(n), 0);
    // Every row starts with the sign "*". The XML reader never fills sign, so XML-read rows keep
    // it.
    sign.assign(static_cast<std::size_t>(n), "*");
  }
};

// Every check throws through here before Apply runs, so a refusal leaves the record untouched.
[[noreturn]] void Refuse(const std::string& why) { throw SteelExchangeError(why); }

double Number(const std::string& text, const std::string& where) {
  double v = 0;
  // The offending text is cut to 40 characters in the message.
  if (!TryStrToFloat(text, v)) Refuse(where + ": \"" + text.substr(0, 40) + "\" is not a number");
  if (!std::isfinite(v)) Refuse(where + ": the value is not finite");
  return v;
}

int Whole(const std::string& text, const std::string& where) {
  int64_t v = 0;
  if (!TryStrToInt(text, v)) {
    // Some writers give whole numbers with a decimal part of zero.
    double d = 0;
    // Accepts "12.0" but refuses "12.5". A NaN fails the fabs test, because the comparison with
    // NaN is false.
    if (!TryStrToFloat(text, d) || d != std::trunc(d) || !(std::fabs(d) <= INT_MAX))
      Refuse(where + ": \"" + text.substr(0, 40) + "\" is not a whole number");
    v = static_cast<int64_t>(d);
  }
  // An integer parse can exceed int, so it is range-checked here.
  if (v < INT_MIN || v > INT_MAX) Refuse(where + ": the value is out of range");
  return static_cast<int>(v);
}

XmlNode Need(const XmlNode& parent, int index, const std::string& where) {
  // By position among the element children; the child's name is not checked.
  XmlNode n = parent.Element(index);
  if (!n) Refuse("element " + std::to_string(index) + " of " + where + " is missing");
  return n;
}

// 19 children 0 .. 18 of `parent` in the file order.
TComposition ReadComposition(const XmlNode& parent, const std::string& where) {
  TComposition out{};
  const std::vector<XmlNode> c = parent.Elements();
  // Children past the nineteenth are ignored. Child e goes to the TElement slot of kFileOrder[e],
  // so child 8 (Al) is stored at index Al and child 18 (co) at index Co.
  if (c.size() < static_cast<std::size_t>(NElements))
    Refuse(where + ": " + std::to_string(NElements) + " elements expected, " + std::to_string(c.size()) + " found");
  for (int e = 0; e < NElements; ++e)
    out[static_cast<std::size_t>(kFileOrder[static_cast<std::size_t>(e)])] =
        Number(c[static_cast<std::size_t>(e)].Text(), where + " " + kXmlElementNames[static_cast<std::size_t>(e)]);
  return out;
}

void CheckRows(const TTableRead& t, int capacity) {
  if (t.rows > capacity)
    Refuse(std::to_string(t.rows) + " rows exceed the table capacity of " + std::to_string(capacity) + " rows");
  // Equal neighbouring temperatures pass; only a descent is refused.
  for (int i = 1; i < t.rows; ++i)
    if (t.t[static_cast<std::size_t>(i)] < t.t[static_cast<std::size_t>(i) - 1])
      Refuse("row " + std::to_string(i) + ": the rows are not in ascending temperature order");
}

// "ThermoPhysical": child 0 the row count, child i + 1 row i.
TTableRead ReadXmlTable(const XmlNode& thermo, int capacity) {
  TTableRead t;
  const std::vector<XmlNode> rows = thermo.Elements();
  if (rows.empty()) Refuse("ThermoPhysical: the row count is missing");
  // The count comes from child 0. Rows beyond the announced count are ignored.
  const int n = Whole(rows[0].Text(), "ThermoPhysical row count");
  if (n < 0) Refuse("ThermoPhysical: a negative row count");
  if (n > capacity)
    Refuse(std::to_string(n) + " rows exceed the table capacity of " + std::to_string(capacity) + " rows");
  // rows.size() - 1 cannot underflow, because the empty case was refused above.
  if (rows.size() < static_cast<std::size_t>(n) + 1)
    Refuse("ThermoPhysical: " + std::to_string(n) + " rows announced, " + std::to_string(rows.size() - 1) + " found");
  t.Resize(n);
  for (int i = 0; i < n; ++i) {
    const std::vector<XmlNode> c = rows[static_cast<std::size_t>(i) + 1].Elements();
    const std::string where = "row " + std::to_string(i);
    if (c.size() < kRowNames.size())
      Refuse(where + ": " + std::to_string(kRowNames.size()) + " values expected, " + std::to_string(c.size()) +
             " found");
    const auto I = static_cast<std::size_t>(i);
    // Column q matches kRowNames[q]; the ninth child is parsed as the integer event code.
    T1Ddouble* cols[8] = {&t.t, &t.k, &t.c, &t.d, &t.h, &t.v, &t.cont, &t.alfa};
    for (std::size_t q = 0; q < 8; ++q) (*cols[q])[I] = Number(c[q].Text(), where + " " + kRowNames[q]);
    t.zn[I] = Whole(c[8].Text(), where + " Sign");
  }
  // Capacity is already checked here, so what remains is the ascending temperature order.
  CheckRows(t, capacity);
  return t;
}

// The composition of the property text (0), the lower (1) and upper (2)
// limits, or the actual composition (3).
double& Composition(ToSteel& s, int which, TElement e) {
  // The numbering matches the writers' composition rows (Standard, Min, Max, Actual); any other
  // value selects the actual composition.
  switch (which) {
    case 0:
      return s.IdsComposition(e);
    case 1:
      return s.Min(e);
    case 2:
      return s.Max(e);
    default:
      return s.Actual(e);
  }
}

// Row elements are named from their index. Readers go by position, so the names only need to be
// valid XML.
std::string RowName(int i) { return XmlName(FormatInt(i, 0, 3)); }

std::string Text(double v) { return FloatToStr(v); }

// Local date and time of now as "dd.mm.yyyy" and "hh:mm:ss".
void NowTexts(std::string& date, std::string& time) {
  // The value is read as days since 30 December 1899, with the fraction as the time of day: 0.5 is
  // 12:00:00. The modulo turns a fraction that rounds up to a full day into 00:00:00 without
  // advancing the date.
  const double now = NowDateTime();
  const double whole = std::floor(now);
  const auto days = std::chrono::sys_days{std::chrono::year{1899} / 12 / 30} + std::chrono::days{static_cast<int>(whole)};
  const std::chrono::year_month_day ymd{days};
  const int secs = static_cast<int>(std::lround((now - whole) * 86400.0)) % 86400;
  date = Format("%2.2d.%2.2d.%4.4d", {static_cast<int>(static_cast<unsigned>(ymd.day())),
                                      static_cast<int>(static_cast<unsigned>(ymd.month())), static_cast<int>(ymd.year())});
  time = Format("%2.2d:%2.2d:%2.2d", {secs / 3600, secs / 60 % 60, secs % 60});
}

fs::path OutputDirectory(TInitData* owner) {
  // Without an owner or settings the directory is "Output/", relative to the current directory.
  // Backslashes become slashes.
  std::string dir = owner && owner->Setting ? owner->Setting->DirOutput : std::string("Output/");
  std::replace(dir.begin(), dir.end(), '\\', '/');
  return fs::path(dir);
}

// Creates the directory when it does not exist yet.
void MakeDirectory(const fs::path& dir) {
  if (dir.empty()) return;
  std::error_code ec;
  // Errors are ignored here; an unusable directory shows up when the file is saved.
  fs::create_directories(dir, ec);
}

std::string ReadSmallFile(const fs::path& file) {
  std::error_code ec;
  // The size is checked before reading, so an oversized file is refused without loading it.
  const auto size = fs::file_size(file, ec);
  if (ec) Refuse("cannot read " + file.string() + ": " + ec.message());
  if (size > MaxIdsTextBytes)
    Refuse(file.string() + " is larger than " + std::to_string(MaxIdsTextBytes) + " bytes");
  std::ifstream in(file, std::ios::binary);
  std::string content((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  if (in.bad()) Refuse("cannot read " + file.string());
  return content;
}

// ---------------------------------------------------------------------- record

// What a reader has gathered; applied to the record in one go.
struct TSteelRead {
  // These flags choose what Apply writes. The IDS composition and the property table are always
  // written.
  bool identity = false;  // number, group, grade, standard
  bool idSteel = false;
  bool limits = false;
  bool actual = false;
  bool grade = false;
  int id = 0;
  int group = 0;
  std::string number, gradeText, standard;
  TComposition ids{}, min{}, max{}, act{};
  // 2 means only the table's liquidus and solidus were read; 4 means the stored liquidus and
  // solidus were read too.
  int temperatures = 0;  // how many of tliqIds, tsolIds, tliq, tsol were read
  double tliqIds = 0, tsolIds = 0, tliq = 0, tsol = 0;
  TTableRead table;
};

// Apply has no checks and cannot refuse. It moves the table out of r, so r is spent afterwards.
// The row arrays IDSt to IDSV are left untouched.
void Apply(ToSteel& s, TSteelRead& r) {
  if (r.idSteel) s.FID_Steel = r.id;
  if (r.identity) {
    s.FSTEEL_NUMBER = r.number;
    s.FGroup = r.group;
  }
  if (r.grade) {
    s.FGrade = r.gradeText;
    s.FSTANDARD = r.standard;
  }
  for (int e = 0; e < NElements; ++e) {
    const auto el = static_cast<TElement>(e);
    const auto E = static_cast<std::size_t>(e);
    s.IdsComposition(el) = r.ids[E];
    if (r.limits) {
      s.Min(el) = r.min[E];
      s.Max(el) = r.max[E];
    }
    if (r.actual) s.Actual(el) = r.act[E];
  }
  if (r.temperatures >= 2) {
    s.FTLikvidusIDS = r.tliqIds;
    s.FTsolidusIDS = r.tsolIds;
  }
  if (r.temperatures >= 4) {
    s.FTLikvidus = r.tliq;
    s.FTsolidus = r.tsol;
  }
  TTableRead& t = r.table;
  s.FTemperature = std::move(t.t);
  s.FConductivity = std::move(t.k);
  s.FCapacity = std::move(t.c);
  s.FDensity = std::move(t.d);
  s.FEntalphy = std::move(t.h);
  s.FViscosity = std::move(t.v);
  s.FContraction = std::move(t.cont);
  s.FAlfa = std::move(t.alfa);
  // The copy must come before the move on the next line; otherwise IDSzn would receive a
  // moved-from vector.
  s.IDSzn = t.zn;
  s.FZn = std::move(t.zn);
  s.FSign = std::move(t.sign);
  s.FNTemperatures = t.rows;
  // Set on every read, so the lookups use the new table even if the record had switched to the
  // formulas.
  s.FIDSyes = true;
}

// A steel document: its "STEEL" and "ThermoPhysical" elements, found by
// position under the root "SMSTEEL" (which also carries "Version").
struct TSteelDocument {
  XmlDocument doc;
  XmlNode steel, thermo;
};

// Parses the text, checks the root and reads the steel number and group
// into r. `source` prefixes the reasons of a refusal.
TSteelDocument OpenSteelDocument(std::string_view text, const std::string& source, TSteelRead& r) {
  TSteelDocument d;
  try {
    d.doc = XmlDocument::Parse(text);
  } catch (const XmlError& e) {
    Refuse(source + e.what());
  }
  const XmlNode root = d.doc.Root();
  if (root.Name() != "SMSTEEL") Refuse(source + "the root element is \"" + root.Name() + "\", not \"SMSTEEL\"");
  d.steel = Need(root, 1, "SMSTEEL");
  d.thermo = Need(root, 2, "SMSTEEL");
  r.identity = true;
  r.number = Need(d.steel, 0, "STEEL").Text();
  r.group = Whole(Need(d.steel, 1, "STEEL").Text(), "Group");
  return d;
}

// The first `count` (2 or 4) children of "Temperatures": liquidus and
// solidus of the table, then the stored liquidus and solidus.
void ReadTemperatures(const XmlNode& temps, int count, TSteelRead& r) {
  // Used only in the messages of a refusal.
  static const char* const names[4] = {"TliqidusIDS", "TsolidusIDS", "Tliqidus", "Tsolidus"};
  double* into[4] = {&r.tliqIds, &r.tsolIds, &r.tliq, &r.tsol};
  for (int i = 0; i < count; ++i) *into[i] = Number(Need(temps, i, "Temperatures").Text(), names[i]);
  r.temperatures = count;
}

}  // namespace

// For example, "1.0012" stays "1.0012" and "a/b" becomes "a_b". An empty number or one made only
// of dots gives "steel".
std::string ToSteel::FileStem() const {
  std::string s;
  for (char c : FSTEEL_NUMBER) {
    const bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' || c == '_' ||
                    c == '.';
    s += ok ? c : '_';
  }
  // Only dots would name the directory itself or its parent.
  if (s.find_first_not_of('.') == std::string::npos) s = "steel";
  return s;
}

// ---------------------------------------------------------------------- XML

void ToSteel::ReadToXMLStringS(std::string_view iIDS) {
  // Checked before parsing, so an oversized text is refused without building a document.
  if (iIDS.size() > MaxIdsTextBytes)
    Refuse("the text is larger than " + std::to_string(MaxIdsTextBytes) + " bytes");
  TSteelRead r;
  const TSteelDocument d = OpenSteelDocument(iIDS, "", r);
  // In the host's text, grade and standard sit at children 3 and 4, the three compositions at 5 to
  // 7 and the temperatures at 8. The actual composition is not read; the caller's Evalue fills it
  // from the IDS composition.
  r.grade = true;
  r.gradeText = Need(d.steel, 3, "STEEL").Text();
  r.standard = Need(d.steel, 4, "STEEL").Text();
  r.ids = ReadComposition(Need(d.steel, 5, "STEEL"), "Composition");
  r.limits = true;
  r.min = ReadComposition(Need(d.steel, 6, "STEEL"), "Composition_Min");
  r.max = ReadComposition(Need(d.steel, 7, "STEEL"), "Composition_Max");
  const XmlNode temps = Need(d.steel, 8, "STEEL");
  ReadTemperatures(temps, 4, r);
  r.table = ReadXmlTable(d.thermo, LenOfVektor);
  // Everything read: the record is replaced.
  ZeroToComposition();
  Apply(*this, r);
}

fs::path ToSteel::WriteToXML() { return WriteToXML(OutputDirectory(Owner)); }

fs::path ToSteel::WriteToXML(const fs::path& dir) {
  XmlDocument doc;
  XmlNode root = doc.SetRoot("SMSTEEL");
  root.AddElement("Version").SetText("1.0");
  XmlNode steel = root.AddElement("STEEL");
  steel.AddElement(XmlName("Steel number")).SetText(FSTEEL_NUMBER);
  steel.AddElement("Group").SetText(std::to_string(FGroup));
  steel.AddElement("Grade").SetText(FGrade);
  steel.AddElement("Standard").SetText(FSTANDARD);
  // which = 0, 1, 2 select the IDS composition and the lower and upper limits through Composition.
  const char* const compositions[3] = {"Composition", "Composition_Min", "Composition_Max"};
  for (int which = 0; which < 3; ++which) {
    XmlNode c = steel.AddElement(compositions[which]);
    for (int e = 0; e < NElements; ++e)
      c.AddElement(kXmlElementNames[static_cast<std::size_t>(e)])
          .SetText(Text(Composition(*this, which, kFileOrder[static_cast<std::size_t>(e)])));
  }
  XmlNode temps = steel.AddElement("Temperatures");
  temps.AddElement("TliqidusIDS").SetText(Text(FTLikvidusIDS));
  temps.AddElement("TsolidusIDS").SetText(Text(FTsolidusIDS));
  temps.AddElement("Tliqidus").SetText(Text(FTLikvidus));
  temps.AddElement("Tsolidus").SetText(Text(FTsolidus));
  // Ceq is a fifth child; the readers take only the first 2 or 4.
  temps.AddElement("Ceq").SetText(Text(GetCekvivalent()));
  XmlNode thermo = root.AddElement("ThermoPhysical");
  // TableRows keeps the loop inside all eight arrays. FZn is not part of that bound, so it is
  // checked separately below.
  const int n = TableRows();
  thermo.AddElement("Dimsize").SetText(std::to_string(n));
  for (int i = 0; i < n; ++i) {
    const auto I = static_cast<std::size_t>(i);
    XmlNode row = thermo.AddElement(RowName(i));
    const double values[8] = {FTemperature[I], FConductivity[I], FCapacity[I], FDensity[I],
                              FEntalphy[I],    FViscosity[I],    FContraction[I], FAlfa[I]};
    for (std::size_t q = 0; q < 8; ++q) row.AddElement(kRowNames[q]).SetText(Text(values[q]));
    row.AddElement(kRowNames[8]).SetText(std::to_string(I < FZn.size() ? FZn[I] : 0));
  }
  MakeDirectory(dir);
  // FileStem keeps the steel number from naming a path outside dir.
  const fs::path file = dir / (FileStem() + ".xml");
  doc.Save(file);
  return file;
}

// Resolved against the current directory.
void ToSteel::ReadToXML() { ReadToXML(fs::path("1012.xml")); }

void ToSteel::ReadToXML(const fs::path& file) {
  TSteelRead r;
  const TSteelDocument d = OpenSteelDocument(ReadSmallFile(file), file.string() + ": ", r);
  // A file of WriteToXML has the composition at 4 and the temperatures at 7;
  // older files have them at 2 and 3.
  const bool older = d.steel.Element(2).Elements().size() >= static_cast<std::size_t>(NElements);
  r.ids = ReadComposition(Need(d.steel, older ? 2 : 4, "STEEL"), "Composition");
  ReadTemperatures(Need(d.steel, older ? 3 : 7, "STEEL"), 2, r);
  r.table = ReadXmlTable(d.thermo, LenOfVektor);
  // Unlike the string reader there is no ZeroToComposition, and neither limits, grade nor actual
  // composition are read. Those keep their values, while the steel number, group, IDS composition,
  // table temperatures and table are replaced.
  Apply(*this, r);
}

// ---------------------------------------------------------------------- dump

fs::path ToSteel::SteelWrite() {
  fs::path dir = WorkingDirectories().Log;
  if (dir.empty()) dir = DefaultLogDirectory();
  // The strand part of the name comes from the owner, or "01" without one.
  const std::string strand = Owner ? Owner->StrGlobalStrand() : std::string("01");
  const fs::path file = dir / ("Steel" + strand + ".DAT");
  SteelWrite(file);
  return file;
}

void ToSteel::SteelWrite(const fs::path& file) {
  const int n = TableRows();
  std::string text;
  text.reserve(static_cast<std::size_t>(n) * 96);
  for (int i = 0; i < n; ++i) {
    const auto I = static_cast<std::size_t>(i);
    // Changes the table itself, so writing the dump alters FViscosity.
    if (FViscosity[I] > 9999998) FViscosity[I] = 9999999.99;
    // Fields are separated by ";" and each line ends with CR LF. The code comes from IDSzn, not
    // FZn.
    text += FormatFixed(FTemperature[I], 6, 1) + ";" + FormatFixed(FConductivity[I], 6, 3) + ";" +
            FormatFixed(FCapacity[I], 6, 1) + ";" + FormatFixed(FDensity[I], 7, 2) + ";" +
            FormatFixed(FEntalphy[I], 12, 1) + ";" + FormatFixed(FViscosity[I], 12, 4) + ";" +
            FormatFixed(FContraction[I], 12, 3) + ";" + FormatFixed(FAlfa[I], 12, 5) + ";" +
            FormatInt(I < IDSzn.size() ? IDSzn[I] : 0, 4) + CRLF;
  }
  // Open, write and close each run only while the stream is good. A failure at any step ends in
  // the exception below.
  std::ofstream out(file, std::ios::binary | std::ios::trunc);
  if (out) out.write(text.data(), static_cast<std::streamsize>(text.size()));
  if (out) out.close();
  if (!out) throw std::runtime_error("cannot write the steel file " + file.string());
}

// ---------------------------------------------------------------------- workbook

fs::path ToSteel::WriteToXLSX() { return WriteToXLSX(OutputDirectory(Owner)); }

fs::path ToSteel::WriteToXLSX(const fs::path& dir) {
  // Logged under message code 116.
  LogModelEvent(KindMessage, 116, "Export of thermophysical propertis of steel to Excel");
  Workbook xls;
  xls.RenameSheet(0, "STEEL");
  xls.AddSheet("DATA");
  // Cells are addressed as column, row: the header is on row 0 and the values are on row 1, in the
  // same columns.
  xls::WriteHeader(xls, 0, {"ID_STEEL", "GROUP", "STEEL NUMBER", "GRADE", "STANDARD"});
  Worksheet& ws = xls.Sheet(0);
  ws.SetInteger(0, 1, FID_Steel);
  ws.SetInteger(1, 1, FGroup);
  ws.SetString(2, 1, FSTEEL_NUMBER);
  ws.SetString(3, 1, FGrade);
  ws.SetString(4, 1, FSTANDARD);
  // Switches the default format to the header style for one cell and then back, so the cells
  // written afterwards are plain.
  auto bold = [&](int col, int row, const std::string& text) {
    xls.SetDefaultFormat(xls::HeaderFormat);
    ws.SetString(col, row, text);
    xls.SetDefaultFormat("");
  };
  // Element headers fill row 3 from column 1. Rows 4 to 7 hold Standard (the IDS composition),
  // Min, Max and Actual, the order that Composition and the reader use.
  for (int e = 0; e < NElements; ++e) bold(e + 1, 3, kSheetElementNames[static_cast<std::size_t>(e)]);
  const char* const labels[4] = {"Standard", "Min", "Max", "Actual"};
  for (int r = 0; r < 4; ++r) {
    bold(0, 4 + r, labels[r]);
    for (int e = 0; e < NElements; ++e)
      ws.SetFloat(e + 1, 4 + r, Composition(*this, r, kFileOrder[static_cast<std::size_t>(e)]));
  }
  bold(0, 9, "Cekvivalent [wt%]");
  ws.SetFloat(1, 9, GetCekvivalent());
  bold(0, 10, "Quality");
  ws.SetInteger(1, 10, static_cast<int>(GetQuality()));
  bold(0, 11, "Tliqudus [\xC2\xB0" "C]");
  // Column 1 holds the table's value and column 2 the stored one; the reader takes the same cells.
  ws.SetFloat(1, 11, FTLikvidusIDS);
  ws.SetFloat(2, 11, FTLikvidus);
  bold(0, 12, "Tsolidus [\xC2\xB0" "C]");
  ws.SetFloat(1, 12, FTsolidusIDS);
  ws.SetFloat(2, 12, FTsolidus);
  ws.SetColumnWidth(0, 20);

  // Ten headers: column 8 is the sign text and column 9 the event code. Row 1 holds units and the
  // rows start at 2.
  xls::WriteHeader(xls, 1, {"Temperature", "Conductivity", "Capacity", "Density", "Entalpy", "Viskosity",
                            "Contraction", "Alfa", "Sign", "Sign"});
  Worksheet& data = xls.Sheet(1);
  const char* units[10] = {"[\xC2\xB0" "C]", "[W/mK]", "[J/kgK]", "[kg/m^3]", "[J/m^3]", "[mPas]", "[%]", "[1/K]", " ",
                           " "};
  for (int c = 0; c < 10; ++c) data.SetString(c, 1, units[c]);
  const int n = TableRows();
  for (int i = 0; i < n; ++i) {
    const auto I = static_cast<std::size_t>(i);
    const double values[8] = {FTemperature[I], FConductivity[I], FCapacity[I], FDensity[I],
                              FEntalphy[I],    FViscosity[I],    FContraction[I], FAlfa[I]};
    for (int c = 0; c < 8; ++c) data.SetFloat(c, i + 2, values[c]);
    // The lengths of FSign and FZn are not covered by TableRows, hence the checks.
    data.SetString(8, i + 2, I < FSign.size() ? FSign[I] : std::string());
    data.SetInteger(9, i + 2, I < FZn.size() ? FZn[I] : 0);
  }
  MakeDirectory(dir);
  const fs::path file = dir / (FileStem() + ".xlsx");
  xls.Save(file);
  return file;
}

void ToSteel::ReadToXLSX() { ReadToXLSX(fs::path(FFileName)); }

void ToSteel::ReadToXLSX(const fs::path& file) {
  // Reading logs the same code 116 and text as writing.
  LogModelEvent(KindMessage, 116, "Export of thermophysical propertis of steel to Excel");
  TSteelRead r;
  try {
    // Workbook errors become SteelExchangeError carrying the file name. Apply runs after the try
    // block, so any refusal leaves the record unchanged.
    const Workbook xls = Workbook::Open(file);
    const Worksheet& ws = xls.Sheet(0);
    r.idSteel = r.identity = r.grade = true;
    const auto whole = [&](const Worksheet& s, int col, int row, const std::string& what) {
      const double v = s.AsFloat(col, row);
      // An infinite value fails the fabs test, and NaN fails the comparison with its truncation,
      // so both are refused.
      if (v != std::trunc(v) || !(std::fabs(v) <= INT_MAX)) Refuse(what + " is not a whole number");
      return static_cast<int>(v);
    };
    const auto number = [&](const Worksheet& s, int col, int row, const std::string& what) {
      const double v = s.AsFloat(col, row);
      if (!std::isfinite(v)) Refuse(what + ": the value is not finite");
      return v;
    };
    // The same cells that WriteToXLSX fills.
    r.id = whole(ws, 0, 1, "ID_STEEL");
    r.group = whole(ws, 1, 1, "GROUP");
    r.number = ws.AsString(2, 1);
    r.gradeText = ws.AsString(3, 1);
    r.standard = ws.AsString(4, 1);
    TComposition* comps[4] = {&r.ids, &r.min, &r.max, &r.act};
    for (int row = 0; row < 4; ++row)
      for (int e = 0; e < NElements; ++e)
        (*comps[row])[static_cast<std::size_t>(kFileOrder[static_cast<std::size_t>(e)])] =
            number(ws, e + 1, 4 + row, std::string("composition row ") + std::to_string(4 + row));
    r.limits = r.actual = true;
    r.tliqIds = number(ws, 1, 11, "liquidus");
    r.tliq = number(ws, 2, 11, "liquidus");
    r.tsolIds = number(ws, 1, 12, "solidus");
    r.tsol = number(ws, 2, 12, "solidus");
    r.temperatures = 4;

    const Worksheet& data = xls.Sheet(1);
    int n = 0;
    // Counts filled cells in column 0 from row 2 up to the first empty one, so 383 filled rows
    // give n = 383. The count stops as soon as it passes LenOfVektor, which bounds the loop on any
    // sheet.
    while (!data.IsEmpty(0, n + 2)) {
      if (++n > LenOfVektor)
        Refuse("more than " + std::to_string(LenOfVektor) + " rows exceed the table capacity");
    }
    r.table.Resize(n);
    for (int i = 0; i < n; ++i) {
      const auto I = static_cast<std::size_t>(i);
      const std::string where = "DATA row " + std::to_string(i + 2);
      T1Ddouble* cols[8] = {&r.table.t, &r.table.k, &r.table.c, &r.table.d,
                            &r.table.h, &r.table.v, &r.table.cont, &r.table.alfa};
      for (int c = 0; c < 8; ++c) (*cols[c])[I] = number(data, c, i + 2, where);
      r.table.sign[I] = data.AsString(8, i + 2);
      r.table.zn[I] = whole(data, 9, i + 2, where + " Sign");
    }
    // Capacity is already bounded by the count, so this checks the temperature order.
    CheckRows(r.table, LenOfVektor);
  } catch (const WorkbookError& e) {
    Refuse(file.string() + ": " + e.what());
  }
  // All flags are set, so identity, grade, limits, actual composition, all four temperatures and
  // the table are replaced.
  Apply(*this, r);
}

// ---------------------------------------------------------------------- MAT-file

fs::path ToSteel::WriteToMat() { return WriteToMat(fs::current_path()); }

fs::path ToSteel::WriteToMat(const fs::path& dir) {
  std::string date, time;
  NowTexts(date, time);
  // The arguments are time, then date, then the executable's file name.
  TMatWriter mat(Format("matlab 5.0 MAT-file, Platform: PCWIN, Created on: %s %s by %s",
                        {time, date, sys::ExecutablePath().filename().string()}));
  const fs::path file = dir / (FileStem() + ".mat");
  try {
    const struct {
      const char* name;
      const T1Ddouble& values;
    } rows[8] = {{"SteelTemperature", FTemperature}, {"SteelConductivity", FConductivity},
                 {"SteelCapacity", FCapacity},       {"SteelDensity", FDensity},
                 {"SteelEntalphy", FEntalphy},       {"SteelAlfa", FAlfa},
                 {"SteelViscosity", FViscosity},     {"SteelContraction", FContraction}};
    // Each whole array is written at its full length, including rows beyond FNTemperatures. Alfa
    // comes before Viscosity here, unlike in the other formats.
    for (const auto& r : rows) mat.WriteDoubleRow(r.name, r.values.data(), r.values.size());
    // The event codes come from IDSzn, converted to 32-bit integers for the writer.
    const std::vector<int32_t> codes(IDSzn.begin(), IDSzn.end());
    mat.WriteInt32Row("SteelSign", codes.data(), codes.size());
    constexpr std::array<const char*, NElements> names = {
        "SteelCwt",  "SteelSiwt", "SteelMnwt", "SteelPwt",  "SteelSwt",  "SteelNiwt", "SteelCuwt",
        "SteelCrwt", "SteelAlwt", "SteelMowt", "SteelNwt",  "SteelNbwt", "SteelTiwt", "SteelVwt",
        "SteelCawt", "SteelBwt",  "SteelOwt",  "SteelHwt",  "SteelCOwt"};
    // The IDS composition, in file order, ending with cobalt as SteelCOwt.
    for (int e = 0; e < NElements; ++e)
      mat.WriteScalar(names[static_cast<std::size_t>(e)], IdsComposition(kFileOrder[static_cast<std::size_t>(e)]));
    mat.WriteScalar("SteelTliqvidus", FTLikvidusIDS);
    mat.WriteScalar("SteelTsolidus", FTsolidusIDS);
  } catch (...) {
    // What was built is saved all the same.
    mat.Save(file);
    // The original exception is rethrown after the save, so the caller still learns of the
    // failure.
    throw;
  }
  mat.Save(file);
  return file;
}

}  // namespace sm

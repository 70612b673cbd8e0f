// Writes the exchange files of the built-in steel for the Python checks and
// prints, as JSON, what they must hold.
//
//   steel_tool DIR
#include <cstdio>
#include <filesystem>
#include <iostream>
#include <string>

#include "steel/UoSteel.h"

using namespace sm;

namespace {

std::string Num(double v) {
  char buf[40];
  std::snprintf(buf, sizeof buf, "%.17g", v);
  return buf;
}

// Joins the values with commas and no spaces; an empty vector gives [].
std::string Array(const std::vector<double>& a) {
  std::string s = "[";
  for (std::size_t i = 0; i < a.size(); ++i) s += (i ? "," : "") + Num(a[i]);
  return s + "]";
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::cerr << "usage: steel_tool DIR\n";
    return 2;
  }
  const std::filesystem::path dir = argv[1];
  // The three writes below put their files into this directory; create_directories also succeeds
  // when it already exists.
  std::filesystem::create_directories(dir);
  try {
    ToSteel s;
    s.FGroup = 4;
    s.FGrade = "DC04";
    s.FSTANDARD = "EN 10130";
    // The writes run in this order on one object, and the report below reads the fields of that
    // same object after all three have returned.
    const auto mat = s.WriteToMat(dir);
    const auto xlsx = s.WriteToXLSX(dir);
    const auto xml = s.WriteToXML(dir);
    std::string zn = "[";
    // The IDSzn integers are printed as a JSON array under the key sign.
    for (std::size_t i = 0; i < s.IDSzn.size(); ++i) zn += (i ? "," : "") + std::to_string(s.IDSzn[i]);
    zn += "]";
    std::cout << "{\"mat\": \"" << mat.string() << "\", \"xlsx\": \"" << xlsx.string() << "\", \"xml\": \""
              << xml.string() << "\",\n \"rows\": " << s.TableRows() << ", \"id\": " << s.FID_Steel
              << ", \"group\": " << s.FGroup << ", \"number\": \"" << s.FSTEEL_NUMBER << "\",\n \"tliq_ids\": "
              << Num(s.FTLikvidusIDS) << ", \"tsol_ids\": " << Num(s.FTsolidusIDS) << ", \"c_ids\": "
              << Num(s.FC_IDS) << ", \"co_ids\": " << Num(s.Fco_IDS) << ",\n \"temperature\": "
              << Array(s.FTemperature) << ",\n \"viscosity\": " << Array(s.FViscosity) << ",\n \"sign\": " << zn
              << "}\n";
  } catch (const std::exception& e) {
    // Any exception from the writes gives exit code 1; the wrong argument count gives 2 and
    // success 0.
    std::cerr << "steel_tool: " << e.what() << "\n";
    return 1;
  }
  return 0;
}

// Writes the seed inputs of the fuzz targets from the library's own writers:
// the configuration workbook of the built-in caster (whole, and as the parts
// of its package), the steel property text, XML and workbook, a stored
// enthalpy field and a field dump, the field workbook where the library has
// one. Usage: make_seeds <folder>; one subfolder per target.
#include <zip.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "FuzzSupport.h"
#include "config/UoBuiltinCaster.h"
#include "config/UoInputData.h"
#include "core/UoInit.h"
#include "core/UoLog.h"
#include "field/UoTempField.h"
#include "steel/IdsBuiltin.h"
#include "steel/UoSteel.h"
#if __has_include("field/UoFieldWorkbook.h")
#include "field/UoFieldWorkbook.h"
#include "platform/Workbook.h"
#include "solver/UoSlab.h"
#define SM_HAVE_FIELD_WORKBOOK 1
#endif

namespace fs = std::filesystem;

namespace {

fs::path out;

void Seed(const std::string& target, const std::string& name, const std::string& bytes) {
  const fs::path dir = out / target;
  fs::create_directories(dir);
  std::ofstream f(dir / name, std::ios::binary | std::ios::trunc);
  f.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  if (!f) throw std::runtime_error("cannot write " + (dir / name).string());
}

std::string Slurp(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  if (!in) throw std::runtime_error("cannot read " + p.string());
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// The parts of an .xlsx package as "#part <name>\n<data>", one line feed
// between them.
std::string Parts(const std::string& xlsx) {
  zip_error_t err;
  zip_error_init(&err);
  zip_source_t* src = zip_source_buffer_create(xlsx.data(), xlsx.size(), 0, &err);
  zip_t* z = src ? zip_open_from_source(src, ZIP_RDONLY, &err) : nullptr;
  if (!z) throw std::runtime_error("cannot open the workbook package");
  std::string parts;
  const zip_int64_t n = zip_get_num_entries(z, 0);
  for (zip_int64_t e = 0; e < n; ++e) {
    zip_stat_t st;
    if (zip_stat_index(z, static_cast<zip_uint64_t>(e), 0, &st) != 0) continue;
    std::string data(st.size, '\0');
    zip_file_t* f = zip_fopen_index(z, static_cast<zip_uint64_t>(e), 0);
    if (!f) continue;
    zip_fread(f, data.data(), st.size);
    zip_fclose(f);
    if (!parts.empty()) parts += "\n";
    parts += "#part " + std::string(st.name) + "\n" + data;
  }
  zip_close(z);
  return parts;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: make_seeds <folder>\n");
    return 2;
  }
  out = fs::absolute(argv[1]);
  try {
    const fs::path work = out / "work";
    fs::create_directories(work / "log" / "qvelt");
    // The library writes some files into the current folder.
    fs::current_path(work);
    setenv("projectdir", work.c_str(), 1);
    sm::WorkingDirectories().Log = work / "log" / "qvelt";
    sm::eventlog::Start(work / "log" / "qvelt", "SmDSMX01");

    // The configuration workbook of the built-in caster.
    sm::TInitData init;
    init.GetDirectory();
    init.CreateObjets();
    sm::LoadBuiltinCaster(init);
    std::string xlsx;
    sm::TInputData(&init).SaveXLSX(1, &xlsx);
    Seed("config_workbook", "builtin.xlsx", xlsx);
    Seed("config_parts", "builtin.parts", Parts(xlsx));

    // Steel: property text for both readers, XML, workbook.
    Seed("steel_ids", "builtin-text", std::string(1, '\0') + std::string(sm::IdsBuiltinText()));
    Seed("steel_ids", "builtin-file", std::string(1, '\1') + std::string(sm::IdsBuiltinText()));
    Seed("steel_ids", "1012-text", std::string(1, '\0') + std::string(sm::IdsBuiltinText1012()));
    sm::ToSteel steel;
    Seed("steel_xml", "steel.xml", Slurp(steel.WriteToXML(work)));
    Seed("steel_workbook", "steel.xlsx", Slurp(steel.WriteToXLSX(work)));

    // A small field: its stored enthalpy and its text dump.
    sm::TTemperatureFile field;
    field.VytvorPole(smfuzz::SmallLayout(3, 2, 4));
    for (int i = 0; i < field.nw(); ++i)
      for (int j = 0; j < field.nh(); ++j)
        for (int k = 0; k < field.nz(); ++k) {
          field.Temperature3D(i, j, k) = 1500 - 10 * i - 20 * j - 5 * k;
          field.SetEntalpie(i, j, k, 1.0e9 - 1.0e6 * (i + j + k));
        }
    field.MoveBLOB();
    field.WriteEntalphiBLOB();
    Seed("restart", "small.BIN", Slurp(field.EnthalpyFilePath()));
    field.WriteFileTXT(1234.5, 67.0, 73.33333, 100.0, 10.0);
    const std::string dump = Slurp(field.TextFilePath());
    Seed("field_dump", "own-field.DAT", std::string(1, '\0') + dump);
    Seed("field_dump", "model-field.DAT", std::string(1, '\1') + dump);

#ifdef SM_HAVE_FIELD_WORKBOOK
    // The field workbook of the built-in caster on a mesh of 4 x 3 x 12.
    init.VoSlab->nw = 4;
    init.VoSlab->nh = 3;
    init.VoSlab->nz = 12;
    init.VoSlab->SetElementLengths();
    init.VoTemperature->VytvorPole();
    const std::string fwb = sm::BuildFieldWorkbook(sm::GatherFieldWorkbook(*init.VoTemperature)).SaveToMemory();
    Seed("field_workbook", "builtin.xlsx", std::string(1, '\1') + fwb);
#endif
  } catch (const std::exception& e) {
    std::fprintf(stderr, "make_seeds: %s\n", e.what());
    return 1;
  }
  return 0;
}

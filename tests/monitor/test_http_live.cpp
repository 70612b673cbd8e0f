// The data server and the panel on the running library: downloads from
// several clients while both calculation threads run and the host calls
// its exports; the server started by SmInit and stopped by SmDone; the panel
// exported by SmExportPanel and read back.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <fstream>
#include <iterator>
#include <thread>
#include <vector>

#include "LSmDSMX.h"
#include "core/UoDef.h"
#include "core/UoInit.h"
#include "equipment/UoCaster.h"
#include "equipment/UoSegments.h"
#include "monitor/UfTemp02F1.h"
#include "monitor/UoServerHttpXLS.h"
#include "platform/Picture.h"
#include "support/TestSupport.h"
#include "test_http_client.h"

namespace {

namespace fs = std::filesystem;
using smtest::Exchange;

struct Shutdown {
  ~Shutdown() {
    SmStopThread();
    SmDoneThread();
    SmDone();
  }
};

// The built-in caster at 1 m/min, its calculation prepared (the steady start
// gives the field at once) and, when asked, running.
void StartBuiltin(const smtest::ProjectDir& pd, int port, bool run) {
  ASSERT_EQ(0, SmInit(1, 1, port));
  const std::u16string name = (pd.Root() / "none.xlsx").u16string();
  ASSERT_EQ(115, SmInputData(reinterpret_cast<const SM_CHAR16*>(name.c_str())));
  ASSERT_EQ(0, SmSTechnology(SmTemperatureLiquidus() + 30, 1.0, 100, 3, 0));
  ASSERT_EQ(0, SmInitThread());
  if (run) {
    ASSERT_EQ(0, SmStartThread());
  }
}

std::string ReadFile(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Status line and Content-length of an answer agree with what came.
bool Complete(const std::string& a) {
  if (a.rfind("HTTP/1.0 200\r\n", 0) != 0) return false;
  const auto p = a.find("Content-length: ");
  const auto body = a.find("\r\n\r\n");
  if (p == std::string::npos || body == std::string::npos) return false;
  return std::stoul(a.substr(p + 16)) == a.size() - body - 4;
}

TEST(HttpLive, ConcurrentDownloadsWhileTheModelRuns) {
  smtest::ProjectDir pd;
  Shutdown shutdown;
  const int port = smtest::FreePort();
  StartBuiltin(pd, port, true);
  const char* paths[] = {"/CASTER.XLSX", "/PANEL.PNG?gside=0", "/STATUS.JSON", "/METRICS", "/", "/PANEL.PNG?gside=1",
                         "/LIVE"};
  constexpr int kClients = 4, kRounds = 7;
  std::atomic<int> finished{0}, good{0};
  std::vector<std::thread> clients;
  for (int c = 0; c < kClients; ++c) {
    clients.emplace_back([&, c] {
      for (int r = 0; r < kRounds; ++r) {
        const char* path = paths[(c + r) % std::size(paths)];
        if (Complete(Exchange(port, std::string("GET ") + path + " HTTP/1.0\r\n\r\n"))) ++good;
      }
      ++finished;
    });
  }
  // The host goes on with its calls meanwhile.
  double segments[125];
  int hostCalls = 0;
  while (finished.load() < kClients) {
    EXPECT_GE(SmMetalurgicalLength(), 0);
    EXPECT_EQ(0, SmGetSegmentTemperatures(segments));
    EXPECT_EQ(0, SmSTechnology(SmTemperatureLiquidus() + 30, hostCalls % 2 ? 1.0 : 1.05, 100, 3, 0));
    ++hostCalls;
    std::this_thread::yield();
  }
  for (auto& t : clients) t.join();
  EXPECT_EQ(kClients * kRounds, good.load());
  EXPECT_GT(hostCalls, 0);
  EXPECT_GT(SmCounter(), 0);
}

TEST(HttpLive, StartedBySmInitWithAPortAndStoppedBySmDone) {
  smtest::ProjectDir pd;
  auto server = [] {
    std::lock_guard<std::recursive_mutex> lock(sm::Library().ModelMutex);
    return sm::Library().InitData ? sm::Library().InitData->VTCPHttpDaemonXLS.get() : nullptr;
  };
  ASSERT_EQ(0, SmInit(0, 1, 0));
  EXPECT_EQ(nullptr, server());
  const int port = smtest::FreePort();
  ASSERT_EQ(0, SmInit(0, 1, port));  // again: the objects are made anew, now with a server
  ASSERT_NE(nullptr, server());
  EXPECT_EQ(port, server()->Port());
  EXPECT_EQ("HTTP/1.0 200", Exchange(port, "GET / HTTP/1.0\r\n\r\n").substr(0, 12));
  // A third SmInit on the same port: the old server goes first, the new one
  // has the port.
  ASSERT_EQ(0, SmInit(0, 1, port));
  EXPECT_EQ(port, server()->Port());
  EXPECT_GE(smtest::CountLogLines("[M224] HTTP data server listening on 0.0.0.0:" + std::to_string(port)), 1);
  EXPECT_EQ(0, SmDone());
  smtest::TcpClient c(port);
  EXPECT_FALSE(c.Connected()) << "still listening after SmDone";
}

TEST(PanelExport, PictureOfTheRunningStrand) {
  smtest::ProjectDir pd;
  Shutdown shutdown;
  EXPECT_EQ(2, SmExportPanel(u"x.png", 0));  // before SmInit
  StartBuiltin(pd, 0, false);

  const fs::path png = pd.Root() / "panel.png";
  ASSERT_EQ(0, SmExportPanel(png.u16string().c_str(), 2));
  const sm::img::Image img = sm::img::DecodePng(ReadFile(png));
  ASSERT_EQ(sm::TFTemp02::ClientWidth, img.Width);
  ASSERT_EQ(sm::TFTemp02::ClientHeight, img.Height);

  // Where things are, from the same inputs the export drew.
  sm::TFTemp02 panel;
  std::vector<double> ends;
  {
    std::lock_guard<std::recursive_mutex> lock(sm::Library().ModelMutex);
    sm::TInitData& model = *sm::Library().InitData;
    panel.NewData(sm::PanelInputsFrom(model, 2));
    const sm::TSegments& s = *model.VoCaster->VSegments;
    for (int i = 0; i < 20 && s.GetEndSegment(i) >= 1; ++i) ends.push_back(s.GetEndSegment(i));
  }
  const sm::TPanelGeometry g = panel.Geometry(img.Width, img.Height);
  ASSERT_GE(ends.size(), 5u);

  // 5 m below the mould top, in the sprays: the middle of the thickness is
  // liquid (a band at or above the liquidus), the small-radius face is
  // among the six coldest bands (yellow to red).
  const int x = static_cast<int>(std::lround(g.XOf(5000)));
  const sm::img::Rgb core = img.At(x, (g.ThicknessTop + g.ThicknessBottom) / 2);
  EXPECT_TRUE(core == sm::TFTemp02::LevelColour(12) || core == sm::TFTemp02::LevelColour(13))
      << int(core.r) << " " << int(core.g) << " " << int(core.b);
  const sm::img::Rgb face = img.At(x, g.ThicknessTop + 1);
  bool cold = false;
  for (int k = 0; k <= 5; ++k) cold = cold || face == sm::TFTemp02::LevelColour(k);
  EXPECT_TRUE(cold) << int(face.r) << " " << int(face.g) << " " << int(face.b);
  // A black line at every segment end, through the thickness map.
  const sm::img::Rgb black{0, 0, 0};
  for (double end : ends) {
    const int xe = static_cast<int>(std::lround(g.XOf(end)));
    EXPECT_EQ(black, img.At(xe, (g.ThicknessTop + g.ThicknessBottom) / 2)) << end;
    EXPECT_EQ(black, img.At(xe - 1, g.ThicknessBottom - 3)) << end;
  }

  // "Export JPG": an empty name writes the wide picture into the output
  // directory under heat-strand-K-analyses.jpg.
  const fs::path out = pd.Root() / "Output";
  int heat = 0, analyses = 0;
  {
    std::lock_guard<std::recursive_mutex> lock(sm::Library().ModelMutex);
    sm::TInitData& model = *sm::Library().InitData;
    model.Setting->DirOutput = out.string();
    const sm::TPanelInputs in = sm::PanelInputsFrom(model, 0);
    heat = in.Heat;
    analyses = in.Analyses;
  }
  ASSERT_EQ(0, SmExportPanel(u"", 0));
  const fs::path jpg = out / sm::PanelJpgName(heat, 1, analyses);
  ASSERT_TRUE(fs::exists(jpg)) << jpg;
  const sm::img::Image wide = sm::img::DecodeJpeg(ReadFile(jpg));
  EXPECT_EQ(11800, wide.Width);
  EXPECT_EQ(690, wide.Height);

  // Refusals: a null name, another picture type, a folder that is not there.
  EXPECT_EQ(3, SmExportPanel(nullptr, 0));
  EXPECT_EQ(226, SmExportPanel(u"panel.bmp", 0));
  EXPECT_EQ(1, smtest::CountLogLines("[E226] Panel not exported to panel.bmp: the name must end in .png, .jpg or .jpeg"));
  const fs::path nowhere = pd.Root() / "no" / "such" / "dir" / "p.png";
  EXPECT_EQ(226, SmExportPanel(nowhere.u16string().c_str(), 0));
  EXPECT_EQ(1, smtest::CountLogLines("[E226] Panel not exported to " + nowhere.string() + ": cannot open " +
                                     nowhere.string() + " for writing"));
}

}  // namespace

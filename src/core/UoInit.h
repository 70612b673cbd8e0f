// The global object of the library and the library-wide state.
//
// TInitData owns every model object; each model object holds it as its Owner
// and reaches its siblings through it (Owner->VoCaster, Owner->VoSteel, ...).
#pragma once

#include <atomic>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <mutex>
#include <string>

namespace sm {

class Workbook;
class TInitData;
class TSetting;
class TSlab;
class TCaster;
class ToSteel;
class TMould;
class TRollers;
class TNozzles;
class TNozzleLayout;
class TSecondaryCooling;
class THeat;
class TEvalue;
class TBoundaryCondition;
class TTemperatureFile;
class TVirtualValues;
class TKontiModel;
class TTCPHttpDaemonXLS;

// Base of the model classes: the owner and the class identifier.
class TPersistent {
 public:
  explicit TPersistent(TInitData* owner = nullptr, int idClass = 0) : Owner(owner), IDClass(idClass) {}
  virtual ~TPersistent() = default;
  TPersistent(const TPersistent&) = delete;

  TInitData* Owner;
  int IDClass;

 protected:
  // Assigning a model object copies its values into another one (a private
  // copy of the model brought up to date); the target keeps its owner.
  TPersistent& operator=(const TPersistent& o) {
    IDClass = o.IDClass;
    return *this;
  }
};

// A model object owned by TInitData, reached like a plain pointer. The object
// is released through its TPersistent base, so the owner's code needs no
// knowledge of its class.
template <class T>
class Owned {
 public:
  T* get() const { return ptr_; }
  T* operator->() const { return ptr_; }
  T& operator*() const { return *ptr_; }
  operator T*() const { return ptr_; }

  template <class U>
  T* Adopt(std::unique_ptr<U> object) {
    Release();
    ptr_ = object.get();
    holder_ = std::move(object);
    return ptr_;
  }
  // Clears the reference first, then releases the object.
  void Release() {
    ptr_ = nullptr;
    holder_.reset();
  }
  // Clears the reference and hands the object over (to be released where
  // the caller chooses, e.g. outside a lock).
  std::unique_ptr<TPersistent> Take() {
    ptr_ = nullptr;
    return std::move(holder_);
  }

 private:
  T* ptr_ = nullptr;
  std::unique_ptr<TPersistent> holder_;
};

class TInitData : public TPersistent {
 public:
  // Codes of GetDirectory beside 402 and 419: the log folder cannot be
  // written and the temporary folder takes the log (warning), or no folder
  // can take it (error; the log is lost, stderr says so). SmInit returns
  // them with the library initialised.
  static constexpr int kLogFolderNotWritable = 442;
  static constexpr int kNoLogFolder = 443;

  TInitData();  // CreateInit
  ~TInitData() override;

  double Tminimal = 600;
  double Tmaximal = 1600;
  // TCP ports and addresses of the data server and its client (Server/Client).
  int TCPportServer = 0;
  int TCPportClient = 0;
  std::string TCP_IPServer = "127.0.0.1";
  std::string TCP_IPClient = "127.0.0.1";
  std::string FileNameCaster = "SmCasterKL01.xlsx";
  double TimeOutput = 5.0;
  double TimeStep = 0.5;
  int GlobalStrand = 1;
  int GlobalThickness = 200;
  int GlobalWidth = 0;
  std::atomic<int> GlobalCounterModel{0};

  // GlobalStrand as two digits; a strand of 0 or less becomes 1 first.
  std::string StrGlobalStrand();

  // Vo...: the model objects this global object owns (Vo = object reference); V...: other objects.
  Owned<THeat> VoHeat;
  Owned<TTCPHttpDaemonXLS> VTCPHttpDaemonXLS;
  Owned<TVirtualValues> VVirtualValues;
  Owned<TTemperatureFile> VoTemperature;
  Owned<TSlab> VoSlab;
  Owned<TCaster> VoCaster;
  Owned<TMould> VoMould;
  Owned<TRollers> VoRollers;
  Owned<TNozzleLayout> VoNozzleLayout;
  Owned<TSecondaryCooling> VoSecondaryCooling;
  Owned<TBoundaryCondition> VoBoundaryCondition;
  TKontiModel* VKontiModel = nullptr;  // owned by the library-wide state
  Owned<TEvalue> VoEvalue;
  Owned<TNozzles> VoNozzles;
  Owned<ToSteel> VoSteel;
  Owned<TSetting> Setting;

  // Sets the temporary, log and program directories.
  void GetDirectory();
  // Starts the event log, writes its header and creates the model objects.
  void CreateObjets();
  // The first two steps of CreateObjets: the log file of this strand in the
  // log directory, and the header lines.
  void StartEventLog();
  // Releases the model objects in reverse order of their creation. The
  // services (StopServices) go first.
  void DoneObjets();
  // Takes out the services that work on the model objects from threads of
  // their own (the HTTP data server), for the caller to release them with
  // the model lock released: their destructors stop and join those threads.
  // This is the first step of every teardown (see core/UoRuntime.h).
  std::unique_ptr<TPersistent> TakeServices();

  // The first refusal code the sheet readers met during the current read of
  // a configuration workbook (0: none). The workbook reader clears it before
  // it reads and reports it afterwards; readers call RefuseRead.
  int ReadRefusal = 0;
  void RefuseRead(int code) {
    if (ReadRefusal == 0) ReadRefusal = code;
  }

  // Key/value sheet of the library-wide settings.
  void SetFromXLS(Workbook& xls, int NuList);
  void GetToXLS(Workbook& xls, int NuList);

 private:
  bool footerDue_ = false;
};

// Code of a count from a file or a host block that lies outside the model's
// limits (platform/Limits.h).
inline constexpr int CountRefusedCode = 141;

// A count from outside the library, checked before anything is sized by it:
// true when it lies in [0, max]; otherwise logs E141 with `what`, the value
// and the range, records the refusal on the owner (when there is one) and
// returns false. The caller keeps the value it held.
bool CountWithinLimit(TInitData* owner, const std::string& what, int64_t value, int64_t max);

// Working directories, each with a trailing separator.
struct TWorkingDirectories {
  std::filesystem::path Temp;
  std::filesystem::path Log;
  std::filesystem::path Program;
  // Empties the paths and gives their memory back.
  void Clear() {
    std::filesystem::path().swap(Temp);
    std::filesystem::path().swap(Log);
    std::filesystem::path().swap(Program);
  }
};
TWorkingDirectories& WorkingDirectories();

// The log directory the rules give without logging anything: the folder
// "log/qvelt/" of the "projectdir" environment variable when it exists, else
// the system temporary directory.
std::filesystem::path DefaultLogDirectory();

// Library-wide state of the exports. The integer fields are atomic because
// the calculation and auxiliary threads read some of them (LogLevel).
struct TLibraryState {
  std::atomic<int> Initialised{0};
  std::unique_ptr<TInitData> InitData;
  std::atomic<int> LogLevel{0};
  std::atomic<int> LastResult{0};
  std::atomic<int> ThreadCreated{0};
  std::atomic<int> ThreadStarted{0};
  std::atomic<int> CurrentSequence{0};
  std::atomic<int> CurrentHeat{0};
  std::atomic<int> TechnologyCallCount{0};
  std::atomic<int> SecondaryCoolingCallCount{0};
  // The calculation's step counter (TInitData::GlobalCounterModel) as the
  // calculation last stored it, read by SmCounter without the model mutex:
  // it outlives every TInitData, so a host polling it while another thread
  // ends the library reads a number, never a released object.
  std::atomic<int> StepCounter{0};
  // The calculation thread object (a TKontiModel), owned here and not by
  // TInitData; TInitData::VKontiModel points at it.
  std::unique_ptr<TPersistent> Calculation;
  // Set when SmStopThread has asked the calculation to end: it cannot be
  // started again, only rebuilt by SmInitThread.
  std::atomic<int> ThreadStopped{0};
  // Guards every model object (TInitData and what it owns).
  std::recursive_mutex ModelMutex;

  // Takes the calculation out of the state (under the model lock) and
  // clears TInitData::VKontiModel; the caller destroys it, which ends and
  // joins its threads, with the lock released.
  std::unique_ptr<TPersistent> DetachCalculation();
};
// The state lives in the library's runtime (core/UoRuntime.h).
TLibraryState& Library();

// Shortcut for the model objects: the current log level.
inline int LogLevel() { return Library().LogLevel.load(std::memory_order_relaxed); }

}  // namespace sm

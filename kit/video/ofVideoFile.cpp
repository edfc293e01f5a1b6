/*
 * Loads the video-file module at run time and wraps the source it makes so that the module stays
 * loaded while that source lives. ofOpenVideoFile tries each candidate path in turn and keeps the
 * first that dlopen accepts. It then looks up the entry function, makes a source and opens it. A
 * failure at any step returns a null source, with a failure that says which step failed.
 * ModuleFrameSource forwards each call to the wrapped source and, when destroyed, deletes the
 * source before its Module member unloads the code.
 */
#include "ofVideoFile.h"

#include <dlfcn.h>

#include <filesystem>
#include <utility>
#include <vector>

#include "ofDataPath.h"

#ifndef OF_VIDEOFILE_MODULE
#error "OF_VIDEOFILE_MODULE (the module's file name) must be defined by the build"
#endif

namespace {

// A loaded module, unloaded when it goes.
class Module {
 public:
  explicit Module(void* handle) : handle_(handle) {}
  ~Module() {
    if (handle_ != nullptr) dlclose(handle_);
  }
  Module(const Module&) = delete;
  Module& operator=(const Module&) = delete;

  void* symbol(const char* name) const { return dlsym(handle_, name); }

 private:
  void* const handle_;
};

// A source whose code lives in a module: the source goes first, then the
// module.
class ModuleFrameSource : public ofFrameSource {
 public:
  ModuleFrameSource(std::unique_ptr<Module> module, std::unique_ptr<ofFrameSource> source)
      : module_(std::move(module)), source_(std::move(source)) {}
  // Destroys the source while module_ still keeps the module loaded, since the source's destructor
  // is code inside the module.
  ~ModuleFrameSource() override { source_.reset(); }

  ofFailure open(int width, int height) override { return source_->open(width, height); }
  bool read(cv::Mat& frame, ofFrameTime& time) override { return source_->read(frame, time); }
  void interrupt() override { source_->interrupt(); }
  bool mayComeBack() const override { return source_->mayComeBack(); }
  bool reopen() override { return source_->reopen(); }
  std::vector<ofFrameNotice> takeNotices() override { return source_->takeNotices(); }
  std::string recording() const override { return source_->recording(); }

 private:
  const std::unique_ptr<Module> module_;
  std::unique_ptr<ofFrameSource> source_;
};

// Empty when the executable's folder is unknown, so nothing is tried and the plain message is
// returned. Beside the executable comes first, then the installed folder reached from it,
// normalised lexically so that its ".." steps are folded.
std::vector<std::string> moduleCandidates() {
  std::vector<std::string> paths;
  const std::string beside = ofExecutableFolder();
  if (beside.empty()) return paths;
  paths.push_back(beside + "/" + OF_VIDEOFILE_MODULE);
#ifdef OF_MODULE_DIR_FROM_EXECUTABLE
  paths.push_back(
      (std::filesystem::path(beside) / OF_MODULE_DIR_FROM_EXECUTABLE / OF_VIDEOFILE_MODULE).lexically_normal().string());
#endif
  return paths;
}

}  // namespace

ofVideoFile ofOpenVideoFile(const std::string& path, int width, int height, double framesPerSecond) {
  std::string why = std::string("the video-file module ") + OF_VIDEOFILE_MODULE + " cannot be loaded";
  void* handle = nullptr;
  std::error_code ignored;
  for (const std::string& candidate : moduleCandidates()) {
    // A candidate that does not exist adds nothing to the message; one that exists but fails to
    // load appends dlerror's text, so the failure lists each reason in the order tried.
    if (!std::filesystem::exists(candidate, ignored)) continue;
    // RTLD_NOW resolves every symbol now, so a missing one fails here and not in the middle of a
    // read; RTLD_LOCAL keeps the module's symbols from other code.
    handle = dlopen(candidate.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (handle != nullptr) break;
    why += std::string(": ") + dlerror();
  }
  if (handle == nullptr) return {nullptr, ofFailure(why)};
  // From here `module` owns the handle, so every early return unloads it.
  auto module = std::make_unique<Module>(handle);
  const auto make = reinterpret_cast<ofNewVideoFileSourceFunction>(module->symbol(kVideoFileModuleEntry));
  if (make == nullptr) return {nullptr, ofFailure(why + ": it has no " + kVideoFileModuleEntry)};
  auto source = std::make_unique<ModuleFrameSource>(std::move(module),
                                                    std::unique_ptr<ofFrameSource>(make(path.c_str(), framesPerSecond)));
  if (ofFailure failure = source->open(width, height)) return {nullptr, std::move(failure)};
  return {std::move(source), ofFailure()};
}

#include "core/exceptions.h"

#include <fmt/format.h>

#include <string_view>

#include "core/run_flags.h"
#include "core/window_state.h"

namespace hcy {
namespace {

// Code 99 carries a message meant to be read as it stands.
std::string lf_userErrorMessage(int code, const std::string& text) {
  return code == 99 ? text : fmt::format("{}: {}", code, text);
}

}  // namespace

UserErrorException::UserErrorException(int code, std::string text)
    : std::runtime_error(lf_userErrorMessage(code, text)), code_(code), text_(std::move(text)) {}

SysErrorException::SysErrorException(int code, std::string text, std::error_code cause)
    : std::runtime_error(fmt::format("sys error {}: {}", code, text)),
      code_(code),
      text_(std::move(text)),
      cause_(cause) {}

}  // namespace hcy

namespace win32 {

Utf8ConversionException::Utf8ConversionException(const std::string& message, int errorCode, int kind)
    : std::runtime_error(message), errorCode_(errorCode), kind_(kind) {}

}  // namespace win32

void gf_handleException(const char* where) {
  // A failure that ends the main loop leaves the simulator link and the
  // readers running and the AI aircraft frozen in the simulator, so every
  // kind of failure there ends the run.
  const bool inMainLoop = std::string_view(where) == "mainLoop";
  bool exitWanted = inMainLoop;
  try {
    throw;
  } catch (const hcy::UserErrorException& e) {
    g_mainWindow.setError(e.what());
  } catch (const fmt::format_error& e) {
    g_mainWindow.setError(std::string("std::format error: ") + e.what());
  } catch (const std::exception& e) {
    g_mainWindow.setError(fmt::format("{}: {}", where, e.what()));
    exitWanted = true;
  } catch (...) {
    g_mainWindow.setError("Unknown exception");
  }
  if (exitWanted) {
    requestExit(SYSTEM_ERROR, 0);
  }
}

std::string gf_errorText(const std::exception_ptr& error) {
  try {
    std::rethrow_exception(error);
  } catch (const std::exception& e) {
    return e.what();
  } catch (...) {
    return "unknown error";
  }
}

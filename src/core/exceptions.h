// The program's own exceptions. All derive from std::runtime_error, so a
// handler for any standard exception catches them too.
#pragma once

#include <exception>
#include <stdexcept>
#include <string>
#include <system_error>

namespace hcy {

// A failure the user can act on; its message is shown as it stands.
class UserErrorException : public std::runtime_error {
 public:
  UserErrorException(int code, std::string text);
  int code() const noexcept { return code_; }
  const std::string& text() const noexcept { return text_; }

 private:
  int code_;
  std::string text_;
};

// A failure of the system; it ends the run with the exit "SYSTEM ERROR".
// `cause`, where known, is the system's own reason (not part of the message).
class SysErrorException : public std::runtime_error {
 public:
  SysErrorException(int code, std::string text, std::error_code cause = {});
  int code() const noexcept { return code_; }
  const std::string& text() const noexcept { return text_; }
  std::error_code cause() const noexcept { return cause_; }

 private:
  int code_;
  std::string text_;
  std::error_code cause_;
};

}  // namespace hcy

namespace win32 {

// A failed strict UTF-8/UTF-16 conversion. kind 0: from UTF-8, 1: from UTF-16.
class Utf8ConversionException : public std::runtime_error {
 public:
  Utf8ConversionException(const std::string& message, int errorCode, int kind);
  int errorCode() const noexcept { return errorCode_; }
  int kind() const noexcept { return kind_; }

 private:
  int errorCode_;
  int kind_;
};

}  // namespace win32

// Must be called inside a catch block: reports the exception being handled
// in the status line (and so the log), and requests the exit "SYSTEM ERROR"
// where the failure leaves the run unusable. `where` names the guarded
// routine ("lf_startUpHLCR", "mainLoop", "FinalExit").
void gf_handleException(const char* where);

// The text of a caught error: what() of a standard exception, else
// "unknown error".
std::string gf_errorText(const std::exception_ptr& error);

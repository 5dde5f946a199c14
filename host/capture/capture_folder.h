// The capture folder of a window: numbered file names that never overwrite each other,
// not even between two runs writing into the same folder at once.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

// Files of one capture: "DIR/PREFIX-0001.png" and "DIR/PREFIX-0001-4x3.png" share a number.
// Each is reserved as an empty file; OpenReservedCapture writes it as an OutputFile.
struct CaptureNames {
  int number = 0;
  std::vector<std::string> paths;  // one per suffix, in the suffixes' order
  struct Identity {
    uint64_t device = 0;
    uint64_t inode = 0;
  };
  std::vector<Identity> identities;  // of the reserved files, in the same order
};

// The highest NUMBER among DIR's files named PREFIX-NUMBER followed by one of `suffixes`
// (NUMBER all digits, at least one); 0 when there is none or DIR cannot be read.
int HighestCaptureNumber(const std::string& dir, const std::string& prefix, const std::vector<std::string>& suffixes);

// Creates, for the first number from `first` up whose names are all free, every
// DIR/PREFIX-NNNN+suffix as an empty file, each with exclusive create (O_EXCL): a name
// another run took in the meantime is never opened, and that number is skipped. On an
// error nothing of this call is left behind; false with the reason in `error`.
bool ReserveCaptureNames(const std::string& dir, const std::string& prefix, const std::vector<std::string>& suffixes,
                         int first, CaptureNames& names, std::string& error);

// Removes the reserved files (a capture that failed).
void ReleaseCaptureNames(const CaptureNames& names);

class OutputFile;
// Prepares writing the reserved file `index` of `names`: refused if it is no longer the
// file that was reserved (someone put a link or another file in its place).
bool OpenReservedCapture(const CaptureNames& names, size_t index, OutputFile& file);

// Creates `dir` and its missing parents; false with the reason in `error`.
bool MakeDirectories(const std::string& dir, std::string& error);

class CaptureFolder {
 public:
  // An empty `dir` is the current directory.
  CaptureFolder(std::string dir, std::string prefix)
      : dir_(dir.empty() ? "." : std::move(dir)), prefix_(std::move(prefix)) {}

  // Creates the folder if missing and reserves the next number after every capture of
  // these suffixes already there.
  bool Reserve(const std::vector<std::string>& suffixes, CaptureNames& names, std::string& error) const;

  const std::string& dir() const { return dir_; }

 private:
  std::string dir_;
  std::string prefix_;
};

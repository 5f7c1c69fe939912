#pragma once
// The replay file a capture writes, there whole or not at all. It is made
// in the folder of its final name before any drive is touched, written,
// and only then given that name.
//
// Where the file system can (O_TMPFILE: ext4, xfs, btrfs, tmpfs, ...), the
// file has no name at all until it is put in place, so a capture that is
// killed, even by SIGKILL, leaves nothing. Elsewhere (FAT, for one) it has
// a hidden name beside the final one (".NAME.XXXXXX"), which is removed on
// every failure and on SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGPIPE and
// SIGXFSZ; only SIGKILL, which no program can catch, leaves it behind.
#include <string>

struct CaptureOutput {
  int Fd = -1;
  bool Named = false;  // the hidden name is in use: no O_TMPFILE here
  std::string Folder;
  std::string BaseName;
};

// Creates the file in folder, to become folder/baseName. False with error
// filled ("cannot create a temporary file in ro: Permission denied").
bool CaptureOutputOpen(const std::string& folder, const std::string& baseName, CaptureOutput& file, std::string& error);

// Puts the written file (its data already synced) in place as path, which
// lies in the folder it was made in: with replace, over a file of that
// name; without, only if none has appeared meanwhile. Closes it. False with
// error filled, and nothing left behind.
bool CaptureOutputPlace(CaptureOutput& file, const std::string& path, bool replace, std::string& error);

// Closes the file and removes what is left of it.
void CaptureOutputDiscard(CaptureOutput& file);

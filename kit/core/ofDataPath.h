#pragma once

#include <string>
#include <vector>

// The kit's data-folder rule.
//
// A name that begins with "/" or has ":" as its second character (a drive
// letter) is a path of its own and is returned unchanged. Any other name is a
// file in the data folder: "data/" is put in front of it unless it already
// begins with "data/"; an empty name is the folder itself.
//
// The data folder is looked for in this order, file by file:
//   1. data/ in the working directory: the relative path is returned, exactly
//      as it was written above;
//   2. each fallback folder in turn: the name (without its "data/") inside
//      that folder, as a path that begins with the folder;
// and when none of them holds the file, the working directory's relative path
// is returned, so that a failure names the place looked at first.
std::string ofToDataPath(const std::string& path, const std::vector<std::string>& fallbackFolders);

// The rule with the process's fallback folders (ofDataFolderFallbacks).
std::string ofToDataPath(const std::string& path);

// The folders searched after the working directory's data/: the data/ folder
// beside the running executable (so that a program started from elsewhere
// finds the data the build put beside it), then the installed data folder,
// if the build configured one, found from the executable's folder
// (OF_DATA_DIR_FROM_EXECUTABLE, such as "../share/NAME/data/"), so that an
// installation works under whatever prefix it was put.
std::vector<std::string> ofDataFolderFallbacks();

// The folder of the running executable, without a trailing "/", links
// resolved; empty if the system does not say.
std::string ofExecutableFolder();

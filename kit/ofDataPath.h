#pragma once

#include <string>

// The kit's data-folder rule: "data/" is put in front of a file name unless the
// name begins with "/", has ":" as its second character (a drive letter), or
// already begins with "data/". An empty name becomes "data/". The result stays
// relative to the working directory.
std::string ofToDataPath(const std::string& path);

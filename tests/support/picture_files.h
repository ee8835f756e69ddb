// Picture files for the tests, made by ImageMagick's convert: an encoder apart from wxWidgets'
// decoders.
#pragma once

#include <string>

// Writes a width x height picture of one colour ("#rrggbb") to path, in the format that its
// extension names (a BMP in the classic version 3 form). True once the file is there.
bool MakePicture(const std::string& path, int width, int height, const std::string& colour);

#pragma once
// World files: six numbers beside a picture that place its pixels in the
// world (x pixel size, two rotation terms, y pixel size, and the world
// position of the centre of the top left pixel).
#include <cstddef>
#include <string>
#include <vector>

#include "platform/raster/ovraster.h"

// The six numbers A, D, B, E, C, F as the file lists them, then the
// registration: world x = A col + B row + C, world y = D col + E row + F for
// the centre of pixel (col, row). 1 when the text holds six finite numbers
// (anything after them is ignored) that do not fold the picture onto a line.
int WorldFileParse(const char* text, std::size_t size, double coefficients[6]);

// The world files that may stand beside a picture, in the order tried: the
// extension's first and last letters with "w" (".tfw"), the extension with
// "w" (".tifw"), and ".wld", each in lower and upper case.
std::vector<std::string> WorldFileCandidates(const std::string& picturePath);

// Reads the first world file beside the picture that parses; 1 when found.
int WorldFileRead(const std::string& picturePath, double coefficients[6]);

// The four corners of a width x height picture as control points.
void WorldFileControlPoints(const double coefficients[6], int width, int height, OvControlPoint out[4]);

// The profile document as saved: the JSON text, indented, with a final newline.
#pragma once

#include <string>

#include "panels/profile/profile.h"

std::string ProfileDocument(const Profile& profile);

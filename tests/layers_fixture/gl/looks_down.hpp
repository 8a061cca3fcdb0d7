// The gl layer looking down in both forms of include, and at a library: no offence.
#pragma once

#include "base/fatal.hpp"
#include <base/vec2.hpp>
#include <GLES2/gl2.h>

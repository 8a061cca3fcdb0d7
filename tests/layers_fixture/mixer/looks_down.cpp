// The mixer layer looking down and at libraries with folders: no offence.
#include <base/fatal.hpp>
#include <ogg/ogg.h>
#include <vorbis/codec.h>

// The sdl layer reaching up to the desktop and web layers, and to a platform/ of its own: each
// an offence.
#pragma once

#include "platform/desktop/run.hpp"
#include <platform/web/page.hpp>
#include "platform/window.hpp"

// The web layer reaching across to the desktop layer: an offence.
#include "platform/desktop/run.hpp"

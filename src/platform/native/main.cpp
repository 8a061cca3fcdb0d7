#include "base/window_size.hpp"
#include "platform/native/run.hpp"

int main(int, char**)
{
    druvel::platform::run("Druvel", druvel::base::window_size, druvel::base::window_size);
}

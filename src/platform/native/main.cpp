#include "platform/native/run.hpp"

int main(int, char**)
{
    druvel::platform::run("Druvel", 675, 675);
}

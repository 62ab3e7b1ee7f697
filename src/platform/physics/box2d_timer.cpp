// Box2D times every step, and every island inside it, with gettimeofday for a profile (b2Profile)
// that this game never reads; a dozen clock reads a step were a sixth of a headless frame. These
// definitions take the place of the library's own: the library calls its timer through the dynamic
// linker, which binds those calls to the executable's definitions first. The profile then reads zero.
#include <box2d/b2_timer.h>

b2Timer::b2Timer() : m_start_sec(0), m_start_usec(0) {}

void b2Timer::Reset() {}

float b2Timer::GetMilliseconds() const { return 0.0f; }

#pragma once
// Operating-system services of the engine: local clock, machine information, opening links, data directory.
#include "platform/os/clock.h"
#include "platform/os/data_dir.h"
#include "platform/os/links.h"
#include "platform/os/system_info.h"

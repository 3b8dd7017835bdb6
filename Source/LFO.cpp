#include "LFO.h"

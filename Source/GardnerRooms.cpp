#include "GardnerRooms.h"

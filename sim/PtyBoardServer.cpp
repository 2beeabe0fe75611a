#include "sim/PtyBoardServer.h"

#include "sim/BoardModel.h"

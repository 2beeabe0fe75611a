#include "calc/Evaluator.h"

#include "base/rounding.h"

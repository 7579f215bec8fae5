#pragma once
// The PrestaShop association window asks its window what every
// association window asks.
#include "desktop/config/InterfazAsociacion.h"

using TInterfazAsociacionPS = TInterfazAsociacion;

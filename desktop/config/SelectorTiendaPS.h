#pragma once
// The PrestaShop association window picks from the shop as every
// association window does.
#include "desktop/config/SelectorTienda.h"

using TSelectorTiendaPS = TSelectorTienda;

#pragma once
// A supplier's contact person; declared with the contact it derives from.
#include "business/customers/Contacto.h"

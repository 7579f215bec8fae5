/*
 * Reads one report parameter by index, leaving the bounds check to ElementoLista.
 */
#include "devices/Crpe.h"

#include "devices/ElementoLista.h"

const TCrpeParamField& TCrpe::ParamField(int index) const {
    return devices::ElementoLista(FParamFields, index);
}

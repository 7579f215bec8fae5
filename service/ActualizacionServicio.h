#pragma once
// The schema update as the daemon runs it, at its start and through the
// server method `update`: the data module's environment with what only a
// program that links the picture exports can give, the marking of the
// pictures already in the shop after the script that creates their link
// table.
#include "schema/ActualizacionBD.h"

class TPrestaShopServerData;

class TActualizacionServicio {
public:
    // Adds to an environment built on the data module what the daemon gives
    // the update.
    static void Completar(TEntornoActualizacion& entorno, TPrestaShopServerData& dm);
    // TEntornoActualizacion::DeServerData, completed.
    static TEntornoActualizacion Entorno(TPrestaShopServerData& dm);
};

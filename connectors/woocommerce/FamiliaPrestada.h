#pragma once
// A family for a subfamily that came without one, held for as long as an
// import needs it; the caller's subfamily is left as it was when this goes.
#include "business/catalogue/SubFamilia.h"
#include "business/masterdata/Familia.h"

class TFamiliaPrestada {
public:
    explicit TFamiliaPrestada(TSubFamilia* subfamilia) : FSubfamilia(subfamilia) {
        if (FSubfamilia && !FSubfamilia->Familia) FSubfamilia->Familia = &FPropia;
    }
    ~TFamiliaPrestada() {
        if (FSubfamilia && FSubfamilia->Familia == &FPropia) FSubfamilia->Familia = nullptr;
    }
    TFamiliaPrestada(const TFamiliaPrestada&) = delete;
    TFamiliaPrestada& operator=(const TFamiliaPrestada&) = delete;

private:
    TSubFamilia* FSubfamilia;
    TFamilia FPropia;
};

#pragma once
// The permissions of a user profile. The profile sets itself as the owner
// right after creating the set, fills it with its permission entries and
// reads and saves them itself; the set owns the entries and frees them.
#include <memory>
#include <vector>

#include "business/core/ConjuntoBaseClass.h"
#include "business/core/ObjetoGestion.h"

class TPerfil;

class TConjuntoPermisos : public TConjuntoBaseClass {
public:
    TConjuntoPermisos() = default;
    ~TConjuntoPermisos() override;
    TConjuntoPermisos(const TConjuntoPermisos&) = delete;
    TConjuntoPermisos& operator=(const TConjuntoPermisos&) = delete;

    // Loads nothing: the profile loads its permissions itself.
    int Cargar(db::Query& query) override;
    int Limpiar() override;
    TObjetoGestion* GetElemento(int indice) override;
    int GetNumElementos() override;

    // Appends an entry, which the set then owns (an empty position is kept
    // as such and skipped when the set is cleared).
    void Agregar(std::unique_ptr<TObjetoGestion> permiso);

    void SetPerfil(TPerfil* perfil) { FPerfil = perfil; }
    TPerfil* GetPerfil() const { return FPerfil; }

private:
    TPerfil* FPerfil = nullptr;  // the owning profile; not owned
    std::vector<std::unique_ptr<TObjetoGestion>> FPermisos;
};

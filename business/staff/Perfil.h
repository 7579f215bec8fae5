#pragma once
// A user profile (PERFIL) with its permission set; saving the profile
// saves the values of the permissions placed in the set to PERF_PERM.
// Users share profile objects (see TUsuario::Asignar).
#include <memory>
#include <string>

#include "business/staff/ConjuntoPermisos.h"
#include "business/core/ObjetoGestion.h"

class TPerfil : public TObjetoGestion {
public:
    TPerfil();
    ~TPerfil() override;
    TPerfil(const TPerfil&) = delete;
    TPerfil& operator=(const TPerfil&) = delete;

    // Empty code and name, every permission freed; new set.
    void Limpiar() override;
    // PERFIL_ and NOMBRE are required.
    void LeerDeDataSet(db::Query& dataset) override;
    // The PERFIL row, then the permissions (GuardarPermisos); returns the
    // rows inserted into PERFIL.
    int Insertar(db::Statement& statement) override;
    int Cargar(db::Query& query) override;
    // Deletes the PERFIL row only; its PERF_PERM rows stay.
    int Eliminar(db::Statement& statement) override;
    // The PERFIL row, then the permissions; returns the rows updated in
    // PERFIL. Any error reaches the caller.
    int Actualizar(db::Statement& statement) override;
    rtl::Variant GetClave() override;
    void SetClave(const rtl::Variant& clave) override;
    std::string TextoDescripcion() override;

    // Writes the value of every permission of the set to PERF_PERM (insert
    // or update). A permission that PERMISO lacks is created first, with its
    // code as its name. Returns the number of permissions written; the first
    // other error stops the save and reaches the caller.
    int GuardarPermisos(db::Statement& statement);

    void SetCodigo(const std::string& codigo) { FCodigo = codigo; }
    void SetNombre(const std::string& nombre) { FNombre = nombre; }
    const std::string& GetCodigo() const { return FCodigo; }
    const std::string& GetNombre() const { return FNombre; }
    TConjuntoPermisos& GetPermisos() { return *FPermisos; }

private:
    std::string FCodigo;  // PERFIL_
    std::string FNombre;  // NOMBRE
    std::unique_ptr<TConjuntoPermisos> FPermisos;
};

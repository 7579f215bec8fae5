#pragma once
// One value of a variant property (VALOR_PROP, key PROPIEDAD_ + VALOR): the
// value text, a description, its order within the property and whether it
// can be combined. A value in a property's list points to that property; a
// value of a variant also points to the variant. Neither pointer is owned.
#include <cstdint>
#include <string>

#include "platform/db/Query.h"

class TPropiedad;
class TDesglose;

class TValorPropiedad {
public:
    TValorPropiedad() = default;
    virtual ~TValorPropiedad() = default;
    TValorPropiedad(const TValorPropiedad&) = delete;
    TValorPropiedad& operator=(const TValorPropiedad&) = delete;

    // Copies value, description, order and combinable flag; the property
    // and variant pointers stay as they are.
    TValorPropiedad& Asignar(const TValorPropiedad& otro);
    // Compares the value texts trimmed of blanks and control characters at
    // both ends, byte by byte (letter case counts).
    bool EsIgualTexto(const std::string& texto) const;
    bool Distinto(const TValorPropiedad& otro) const;

    // Writes the value for its property; 0 and no statement without one.
    int Insertar(db::Statement& statement);
    // Reads whichever of VALOR, VALOR_ (wins over VALOR), DESCRIPCION, ORDEN
    // and VALCOMBINABLE the row has.
    void LeerDeDataSet(db::Command& dataset);
    // Whether VALOR_PROP holds this value text for its property; the value
    // must have its property.
    bool Existe(db::Query& query);

    void SetValor(const std::string& valor) { FValor = valor; }
    void SetDescripcion(const std::string& descripcion) { FDescripcion = descripcion; }
    void SetOrden(int16_t orden) { FOrden = orden; }
    void SetCombinable(bool combinable) { FCombinable = combinable; }
    const std::string& GetValor() const { return FValor; }
    const std::string& GetDescripcion() const { return FDescripcion; }
    int16_t GetOrden() const { return FOrden; }
    bool GetCombinable() const { return FCombinable; }

    TPropiedad* Propiedad = nullptr;  // the property it belongs to; not owned
    TDesglose* Desglose = nullptr;    // the variant it is a value of; not owned

private:
    std::string FValor;        // VALOR
    std::string FDescripcion;  // DESCRIPCION
    int16_t FOrden = 1;        // ORDEN
    bool FCombinable = false;  // VALCOMBINABLE
};

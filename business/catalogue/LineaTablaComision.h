#pragma once
// One line of a salesperson commission table: a commission for an article,
// a subfamily or a family, stored as a COMISIONVENDEDOR row keyed by the
// table's code and the line number. The table creates, numbers, copies,
// reads, inserts and frees its lines.
#include <cstdint>
#include <memory>

#include "platform/db/Query.h"

class TArticulo;
class TFamilia;
class TSubFamilia;
class TTablaComision;

class TLineaTablaComision {
public:
    TLineaTablaComision();
    ~TLineaTablaComision();
    TLineaTablaComision(const TLineaTablaComision&) = delete;
    TLineaTablaComision& operator=(const TLineaTablaComision&) = delete;

    // Copies article, family, subfamily and commission; neither the line
    // number nor the table.
    TLineaTablaComision& Asignar(const TLineaTablaComision& otro);
    // ARTICULO_, NOMART, SUBFAMILIA_, NOMSUBF, FAMILIA_, NOMFAM and COMISION,
    // each only when the row has it. NUM_LIN is not read: the table numbers
    // the lines it reads.
    void LeerDeDataSet(db::Query& dataset);
    // Writes the line under its table's code; empty article, subfamily and
    // family codes are stored as NULL. A line that no table holds has no
    // code to write and is refused.
    int Insertar(db::Statement& statement);

    void SetNumLin(int32_t numLin) { FNumLin = numLin; }
    void SetComision(double comision) { FComision = comision; }
    void SetTabla(TTablaComision* tabla) { FTabla = tabla; }
    int32_t GetNumLin() const { return FNumLin; }
    double GetComision() const { return FComision; }
    TTablaComision* GetTabla() const { return FTabla; }
    TArticulo& GetArticulo() { return *FArticulo; }
    TFamilia& GetFamilia() { return *FFamilia; }
    TSubFamilia& GetSubFamilia() { return *FSubFamilia; }
    const TArticulo& GetArticulo() const { return *FArticulo; }
    const TFamilia& GetFamilia() const { return *FFamilia; }
    const TSubFamilia& GetSubFamilia() const { return *FSubFamilia; }

private:
    int32_t FNumLin = -1;    // NUM_LIN; -1 until a table adds the line
    double FComision = 0;    // COMISION
    std::unique_ptr<TFamilia> FFamilia;
    std::unique_ptr<TSubFamilia> FSubFamilia;
    std::unique_ptr<TArticulo> FArticulo;
    TTablaComision* FTabla = nullptr;  // the table holding the line; not owned
};

#pragma once
// Watches every statement the database layer runs while it lives (see
// db::StatementWatch) and keeps, by table, the statements whose plan reads
// the table whole ("Full Scan" in the server's detailed plan: of the table,
// or of one of its indexes, which then walks every row).
#include <map>
#include <set>
#include <string>

#include "platform/db/StatementWatch.h"

namespace testsupport {

class LecturasEnteras {
public:
    LecturasEnteras() {
        db::StatementWatch::Install([this](const std::string& sql, const std::string& plan) {
            for (size_t p = plan.find("Full Scan"); p != std::string::npos; p = plan.find("Full Scan", p + 1)) {
                const size_t linea = plan.rfind('\n', p);
                size_t tabla = plan.find("Table \"", linea == std::string::npos ? 0 : linea);
                // An index walked whole (for an order) reads its table whole
                // too: the table is the node above it.
                if ((tabla == std::string::npos || tabla > p) && linea != std::string::npos)
                    tabla = plan.rfind("Table \"", linea);
                if (tabla == std::string::npos || tabla > p) continue;
                const size_t fin = plan.find('"', tabla + 7);
                lecturas_[plan.substr(tabla + 7, fin - tabla - 7)].insert(sql);
            }
        });
    }
    ~LecturasEnteras() { db::StatementWatch::Install(nullptr); }
    LecturasEnteras(const LecturasEnteras&) = delete;
    LecturasEnteras& operator=(const LecturasEnteras&) = delete;

    // The tables read whole but those of `salvo`, each with the statements
    // that read it (their first 160 characters); "" when none.
    std::string Texto(const std::set<std::string>& salvo = {}) const {
        std::string texto;
        for (const auto& [tabla, sqls] : lecturas_) {
            if (salvo.count(tabla)) continue;
            texto += "\n" + tabla + " read whole by:";
            for (const std::string& sql : sqls) texto += "\n    " + sql.substr(0, 160);
        }
        return texto;
    }
    // Only the tables named.
    std::string De(const std::set<std::string>& tablas) const {
        std::set<std::string> salvo;
        for (const auto& l : lecturas_)
            if (!tablas.count(l.first)) salvo.insert(l.first);
        return Texto(salvo);
    }

private:
    std::map<std::string, std::set<std::string>> lecturas_;
};

}  // namespace testsupport

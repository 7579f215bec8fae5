// Creates the demo ERP database on the embedded engine from the ERP schema
// files and shows what it made.
#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

#include "platform/db/Query.h"
#include "platform/db/Script.h"

namespace fs = std::filesystem;

namespace {

std::string ReadFile(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

int Usage() {
    std::cerr << "uso: shopbridge_demo --data <carpeta> --fixtures <carpeta con los .sql del ERP>\n";
    return 2;
}

}  // namespace

int main(int argc, char** argv) {
    std::string data, fixtures;
    for (int i = 1; i + 1 < argc; i += 2) {
        std::string a = argv[i];
        if (a == "--data") data = argv[i + 1];
        else if (a == "--fixtures") fixtures = argv[i + 1];
        else return Usage();
    }
    if (data.empty() || fixtures.empty()) return Usage();

    try {
        fs::create_directories(data);
        fs::path dbPath = fs::absolute(fs::path(data) / "DEMO.FDB");
        if (fs::exists(dbPath)) fs::remove(dbPath);

        std::vector<fs::path> files;
        for (const auto& e : fs::directory_iterator(fixtures))
            if (e.path().extension() == ".sql") files.push_back(e.path());
        std::sort(files.begin(), files.end());

        db::Database d;
        d.SetDatabaseName(dbPath.string());
        d.Create("WIN1252");
        {
            db::Transaction tr(d);
            for (const auto& f : files) {
                try {
                    db::ExecuteScript(d, tr, ReadFile(f));
                } catch (const db::ScriptError& e) {
                    std::cerr << f.filename().string() << ", línea " << e.Line() << ": " << e.Message() << "\n"
                              << e.FailedStatement() << "\n";
                    return 1;
                }
            }
            tr.Commit();

            db::Query q(d, tr);
            q.SQL().Add("SELECT TRIM(RDB$RELATION_NAME) AS NOMBRE FROM RDB$RELATIONS");
            q.SQL().Add("WHERE COALESCE(RDB$SYSTEM_FLAG, 0) = 0 AND RDB$VIEW_BLR IS NULL ORDER BY 1");
            q.Open();
            std::cout << "Base de datos de demostración: " << dbPath.string() << "\n";
            std::cout << "Esquema del ERP desde " << files.size() << " ficheros; tablas:\n";
            std::vector<std::string> tables;
            for (q.First(); !q.Eof(); q.Next()) tables.push_back(q.FieldByName("NOMBRE").AsString());
            for (const auto& t : tables) {
                db::Query c(d, tr);
                c.SQL().Add("SELECT COUNT(*) FROM \"" + t + "\"");
                c.Open();
                std::printf("  %-32s %6d filas\n", t.c_str(), c.Fields(0).AsInteger());
            }
            tr.Commit();
        }
        d.Close();
        return 0;
    } catch (const std::exception& e) {
        std::cerr << "Error: " << e.what() << "\n";
        return 1;
    }
}

// SPDX-License-Identifier: MIT
// Diskettes laid out as IBM systems write them, built label by label in the test: every field
// of a data set label and of VOL1, deleted data sets, sectors with a deleted-data mark and a
// data set on two volumes; and delete, undelete and rename on diskettes that put wrote.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "image_tool/label_builder.h"
#include "image_tool/tool_support.h"
#include "support/image_support.h"

namespace {

using test::label_spec;

// The records in 256-byte sectors, as many to a sector as 240 bytes take, the rest of each
// sector zeros.
std::string records_of(const std::vector<std::string>& texts, std::size_t length = 80) {
    // Each sector takes as many whole records as fit in 240 bytes and then 16 zero bytes, which
    // makes 256. With 80-byte records that is three to a sector, with 40-byte records six. A last
    // sector that is not full gets no fill here: two 80-byte records come out as 160 bytes. The
    // length must be between 1 and 240, since a longer one makes the divisor below zero.
    std::string out;
    for (std::size_t k = 0; k < texts.size(); ++k) {
        out += test::record(test::ebcdic(texts[k]), length);
        if ((k + 1) % (240 / length) == 0) out.resize(out.size() + 16, '\0');
    }
    return out;
}

// VOL1 with a volume identifier (5-10), system code (25-37) and owner (38-51).
void set_volume_fields(const std::string& image) {
    // The sector is read, changed and written back whole, so the fields of VOL1 that are not
    // replaced keep what the formatting put there. Offsets count from 0 and label positions from
    // 1: position 5 is offset 4, 25 is 24 and 38 is 37. Each replacement is as long as the text it
    // puts in, so nothing behind it moves.
    test::diskette_drive drive(image, 256);
    std::string vol1 = drive.label_sector(7);
    vol1.replace(4, 6, "IBMIRD");
    vol1.replace(24, 7, "IBM5110");
    vol1.replace(37, 7, "OWNERID");
    drive.write_label_sector(7, vol1);
}

// SALES with every field of its label set, as a label of the IBM layout has them.
label_spec every_field() {
    // The figures agree with the six records the test writes: three to a sector fill 01001 and
    // 01002, and the end of data is the sector behind them, 01003. The last block is full, so the
    // offset to the next record space stays blank and is listed as null.
    label_spec s;
    s.name = "SALES";
    s.boe = "01001";
    s.eoe = "01002";
    s.eod = "01003";
    s.block = "00240";
    s.record = "0080";
    s.offset = "     ";
    s.date = "730101";
    s.bypass = 'B';
    s.security = 'S';
    s.protect = 'P';
    s.exchange = 'I';
    s.multivolume = 'L';
    s.sequence = "01";
    s.expires = "991231";
    s.verify = 'V';
    s.organization = 'X';
    // The offsets lie between the fields that make_label writes: 39 is just before the bypass
    // indicator at 40, and 62 is the first byte behind the five of the offset field at 57. A text
    // reaching into the record length, the offset or the end of data would be overwritten, as
    // these are put in after it.
    s.reserved = {{39, "F"}, {62, "AB"}};  // positions 40 and 63-64
    return s;
}

// One diskette goes through list as JSON, list as a table and extract. Nearly every field has its
// own value, so a field read from a neighbour's position shows up as a wrong letter or number.
TEST(LabelFields, ListGivesEveryFieldByItsName) {
    std::string image = test::formatted_diskette({.path = test::make_temp_dir() + "/d.d88"}).path;
    set_volume_fields(image);
    // The 8 and the 0 are the label sector and the half of it, which list shows as 00008/0. A
    // 256-byte label sector has room for two labels of 128 bytes.
    test::put_data_set(image, 256, 8, 0, every_field(),
                       records_of({"ONE", "TWO", "THREE", "FOUR", "FIVE", "SIX"}));
    test::run_result json = test::image_tool({"list", image, "--json"});
    EXPECT_EQ(json.exit_code, 0) << json.err;
    // The shorter values are listed with their blanks up to the full width of the field: the
    // system code has 13 characters (positions 25-37) and the owner 14 (38-51). The closing brace
    // is part of the text looked for, so a further field behind the version would fail the test.
    const std::string volume =
        "    \"fields\": {\n"
        "      \"label_identifier\": \"VOL1\",\n"
        "      \"volume_identifier\": \"IBMIRD\",\n"
        "      \"system_code\": \"IBM5110      \",\n"
        "      \"owner_identifier\": \"OWNERID       \",\n"
        "      \"surface_indicator\": \"M\",\n"
        "      \"physical_record_length_code\": \"1\",\n"
        "      \"label_version\": \"W\"\n"
        "    }\n";
    EXPECT_NE(json.out.find(volume), std::string::npos) << json.out;
    // The fingerprint: the six records, without the fill behind each block of three.
    std::string records_alone;
    // Six records of 80 bytes make 480 bytes to hash, while "bytes" counts the two whole sectors,
    // 512. The 16 zeros that records_of adds to each sector must not enter the fingerprint.
    for (const char* text : {"ONE", "TWO", "THREE", "FOUR", "FIVE", "SIX"})
        records_alone += test::record(test::ebcdic(text), 80);
    const std::string data_set =
        "    {\n"
        "      \"label\": \"00008/0\",\n"
        "      \"label_sector\": \"00008\",\n"
        "      \"label_half\": 0,\n"
        "      \"name\": \"SALES\",\n"
        "      \"identifier\": \"SALES            \",\n"
        "      \"beginning_of_extent\": \"01001\",\n"
        "      \"end_of_extent\": \"01002\",\n"
        "      \"end_of_data\": \"01003\",\n"
        "      \"block_length\": 240,\n"
        "      \"record_length\": 80,\n"
        "      \"record_attribute\": \"B\",\n"
        "      \"offset_to_next_record\": null,\n"
        "      \"physical_record_length_code\": \"1\",\n"
        "      \"creation_date\": \"1973-01-01\",\n"
        "      \"creation_date_text\": \"730101\",\n"
        "      \"label_identifier\": \"HDR1\",\n"
        "      \"bypass_indicator\": \"B\",\n"
        "      \"data_set_security\": \"S\",\n"
        "      \"write_protect\": \"P\",\n"
        "      \"exchange_type\": \"I\",\n"
        "      \"multivolume_indicator\": \"L\",\n"
        "      \"volume_sequence_number\": 1,\n"
        "      \"expiration_date\": \"1999-12-31\",\n"
        "      \"expiration_date_text\": \"991231\",\n"
        "      \"verify_mark\": \"V\",\n"
        "      \"data_set_organization\": \"X\",\n"
        "      \"reserved_positions\": {\n"
        "        \"positions 40-40\": \"F\",\n"
        "        \"positions 63-64\": \"AB\"\n"
        "      },\n"
        "      \"records\": 6,\n"
        "      \"records_exact\": true,\n"
        "      \"records_note\": null,\n"
        "      \"sectors\": 2,\n"
        "      \"bytes\": 512,\n"
        "      \"records_sha256\": \"" +
        test::sha256sum(records_alone) +
        "\"\n"
        "    }\n";
    // The message is built only when the check fails. It cuts the output at the first object of
    // the data set list, so that the first difference is looked for from the start of SALES and
    // not from the start of the document.
    EXPECT_NE(json.out.find(data_set), std::string::npos)
        << test::first_difference(data_set, json.out.substr(json.out.find("    {\n")));

    test::run_result table = test::image_tool({"list", image});
    EXPECT_EQ(table.exit_code, 0) << table.err;
    // The VOL column joins the multivolume indicator and the sequence number, L and 01. Fields
    // without a column of their own follow in a line under the table that starts with the label
    // and the name.
    const std::string expected =
        "VOL1:    identifier VOL1, volume identifier IBMIRD, system code IBM5110      , owner "
        "OWNERID       , surface M, record length code 1, version W\n"
        "\n"
        "LABEL    NAME     BOE   EOE   EOD   BLOCK  RECL A X VOL CREATED      RECORDS SECTORS    "
        "BYTES\n"
        "00008/0  SALES    01001 01002 01003   240    80 B I L01 1973-01-01         6       2      "
        "512\n"
        "00008/0 SALES: bypass B, security S, write protect P, expires 1999-12-31, verify mark V, "
        "organisation X, positions 40-40 F, positions 63-64 AB\n";
    EXPECT_NE(table.out.find(expected), std::string::npos)
        << test::first_difference(expected, table.out.substr(table.out.find("VOL1:")));
    // A part marked last of one volume is whole: no warning.
    test::run_result extracted = test::image_tool({"extract", image, "SALES"});
    EXPECT_EQ(extracted.out, "ONE\nTWO\nTHREE\nFOUR\nFIVE\nSIX\n");
    EXPECT_EQ(extracted.err, "");
}

// Free labels that IBM systems left with the extent of the data set they held.
TEST(DeletedDataSets, ListedWithTheirExtentAndTakenBackWhenItIsFree) {
    // Three labels share three sectors: SALES is active on 01001 to 01002, OLD is deleted on
    // 01003, which nobody else uses, and GONE is deleted on 01002, inside SALES. OLD can therefore
    // come back and GONE cannot.
    std::string image = test::formatted_diskette({.path = test::make_temp_dir() + "/d.d88"}).path;
    label_spec sales = test::figures("01001", "01003", "00240", "0080", 'B', "     ");
    sales.name = "SALES";
    sales.eoe = "01002";
    test::put_data_set(image, 256, 8, 0, sales, records_of({"S1", "S2", "S3", "S4", "S5", "S6"}));
    // One record in a block of 240 leaves 160 bytes free, hence the offset 00160 and the count of
    // one record in the listing. DDR1 in place of HDR1 makes the label a deleted one.
    label_spec old = test::figures("01003", "01004", "00240", "0080", 'B', "00160");
    old.identifier = "DDR1";
    old.name = "OLD";
    old.eoe = "01003";
    test::put_data_set(image, 256, 9, 0, old, records_of({"O1"}));
    // The copy takes over DDR1 and the record figures from OLD, so only the name and the extent
    // need to change.
    label_spec gone = old;
    gone.name = "GONE";
    gone.boe = "01002";
    gone.eoe = "01002";
    gone.eod = "01003";
    test::put_data_set(image, 256, 101, 1, gone);

    test::run_result r = test::image_tool({"list", image, "--deleted", "--json"});
    EXPECT_EQ(r.exit_code, 0) << r.err;
    // Cutting off everything before the deleted data sets keeps the active SALES, which has fields
    // of the same names, from satisfying the searches below.
    std::string deleted = r.out.substr(r.out.find("  \"deleted_data_sets\": ["));
    for (const char* part :
         {"\"label\": \"00009/0\",\n      \"label_sector\": \"00009\",\n      \"label_half\": 0,\n"
          "      \"name\": \"OLD\"",
          "\"beginning_of_extent\": \"01003\",\n      \"end_of_extent\": \"01003\",\n"
          "      \"end_of_data\": \"01004\"",
          "\"label_identifier\": \"DDR1\"", "\"records\": 1,",
          "\"bytes\": 256,\n      \"extent_used_by\": null,\n      \"records_sha256\": \"",
          "\"label\": \"00101/1\"", "\"extent_used_by\": \"00008/0 SALES\",\n"})
        EXPECT_NE(deleted.find(part), std::string::npos) << part << "\n" << deleted;
    // The capitals matter: the keys of the document are in small letters, so only a data set name
    // can match here.
    EXPECT_EQ(deleted.find("DATA"), std::string::npos) << "a free label of the format";
    r = test::image_tool({"list", image, "--deleted"});
    EXPECT_NE(r.out.find("Deleted data sets (free labels that still describe an extent):\n"
                         "LABEL    NAME     BOE   EOE   EOD   SECTORS EXTENT\n"
                         "00009/0  OLD      01003 01003 01004       1 free\n"
                         "00101/1  GONE     01002 01002 01003       1 used by 00008/0 SALES\n"),
              std::string::npos)
        << r.out;
    // Without --deleted the table must not mention deleted data sets at all.
    EXPECT_EQ(test::image_tool({"list", image}).out.find("Deleted"), std::string::npos);

    // The refused undelete comes first, while OLD is still deleted; the count of two data sets
    // further down then also shows that GONE was left as it was.
    r = test::image_tool({"undelete", image, "GONE"});
    EXPECT_EQ(r.exit_code, 1);
    EXPECT_EQ(r.err, "hostdisk-image undelete: " + image +
                         ": the extent of GONE is no longer free: 00008/0 SALES holds a sector of "
                         "it (its data may have been written over); nothing is changed\n");
    // The name is given in small letters and still finds OLD, and the message shows it in
    // capitals.
    r = test::image_tool({"undelete", image, "old"});
    EXPECT_EQ(r.exit_code, 0) << r.err;
    EXPECT_EQ(r.out, image + ": OLD is active again (label 00009/0)\n");
    EXPECT_EQ(test::image_tool({"extract", image, "OLD"}).out, "O1\n");
    r = test::image_tool({"check", image});
    // SALES and OLD are the two data sets. The label of GONE still counts among the 69 free ones,
    // since 71 less 2 is 69.
    EXPECT_EQ(r.out, image + ": consistent: 2 data sets, 69 free labels\n");
    // OLD exists, but as an active data set, and undelete looks for the name among the deleted
    // ones only.
    r = test::image_tool({"undelete", image, "OLD"});
    EXPECT_EQ(r.exit_code, 1);
    EXPECT_EQ(r.err, "hostdisk-image undelete: " + image +
                         ": no deleted data set named 'OLD' (list --deleted shows them)\n");
}

// Writes the texts as files in the directory and hands them all to one put, in the order given.
// The tests rely on that order: the first file gets the lower label and the lower extent. A failed
// put is reported, but the test goes on.
std::vector<std::string> put_files(const std::string& dir, const std::string& image,
                                   const std::vector<std::pair<std::string, std::string>>& files) {
    std::vector<std::string> arguments = {"put", image};
    for (const auto& [name, text] : files) {
        test::write_file(dir + "/" + name, text);
        arguments.push_back(dir + "/" + name);
    }
    test::run_result r = test::image_tool(arguments);
    EXPECT_EQ(r.exit_code, 0) << r.err;
    return arguments;
}

// A formatted diskette here has 71 labels, and each one that holds no active data set counts as
// free, deleted ones included. The output is compared whole, so an additional note from check
// fails the step too.
void expect_consistent(const std::string& image, int data_sets, const char* step) {
    test::run_result r = test::image_tool({"check", image});
    EXPECT_EQ(r.exit_code, 0) << step << ": " << r.out;
    EXPECT_EQ(r.out, image + ": consistent: " + std::to_string(data_sets) + " data sets, " +
                         std::to_string(71 - data_sets) + " free labels\n")
        << step;
}

// The names and extents of the active data sets and of the deleted ones, as list --deleted
// shows them.
std::string rows(const std::string& image) {
    // Rows of the table are told by the slash at index 5, as in 00008/0; the headings and the
    // summary lines have another character there. The first 35 characters run from the label to
    // the end of data: 7 for the label, 2 blanks, 8 for the name and three times a blank and 5
    // digits. The size is tested first so that index 5 exists.
    std::string out = test::image_tool({"list", image, "--deleted"}).out;
    std::string kept;
    std::size_t at = 0;
    for (std::size_t end; (end = out.find('\n', at)) != std::string::npos; at = end + 1) {
        std::string line = out.substr(at, end - at);
        if (line.size() > 7 && line[5] == '/') kept += line.substr(0, 35) + "|";
    }
    return kept;
}

// The steps build on each other on one diskette, so an inserted or moved step changes the labels
// and extents that all later steps expect.
TEST(DeleteUndeleteRename, KeepTheDiskettesConsistent) {
    std::string dir = test::make_temp_dir();
    std::string image = test::formatted_diskette({.path = dir + "/d.d88"}).path;
    put_files(dir, image, {{"A.TXT", "a1\na2\n"}, {"B.TXT", "b1\n"}});
    // Both files fit in one sector each, so A gets 01001 and B 01002. The texts are exactly the 35
    // characters that rows keeps of a line.
    const std::string a = "00008/0  A        01001 01001 01002",
                      b = "00009/0  B        01002 01002 01003";
    EXPECT_EQ(rows(image), a + "|" + b + "|");

    test::run_result r = test::image_tool({"delete", image, "A"});
    EXPECT_EQ(r.exit_code, 0) << r.err;
    EXPECT_EQ(r.out, image +
                         ": A deleted (label 00008/0; its extent 01001 to 01001 is kept for "
                         "undelete until a data set is written there)\n");
    EXPECT_EQ(rows(image), b + "|" + a + "|");  // the data sets, then the deleted ones
    expect_consistent(image, 1, "after delete");
    // A deleted data set is still listed but can no longer be extracted.
    EXPECT_EQ(test::image_tool({"extract", image, "A"}).exit_code, 1);

    r = test::image_tool({"undelete", image, "A"});
    EXPECT_EQ(r.exit_code, 0) << r.err;
    EXPECT_EQ(rows(image), a + "|" + b + "|");
    EXPECT_EQ(test::image_tool({"extract", image, "A"}).out, "a1\na2\n");
    expect_consistent(image, 2, "after undelete");

    r = test::image_tool({"rename", image, "B", "c"});
    EXPECT_EQ(r.exit_code, 0) << r.err;
    EXPECT_EQ(r.out, image + ": B renamed C (label 00009/0)\n");
    EXPECT_EQ(test::image_tool({"extract", image, "C"}).out, "b1\n");
    EXPECT_EQ(test::image_tool({"extract", image, "B"}).exit_code, 1);
    expect_consistent(image, 2, "after rename");
    // The new name is refused because the active label 00009/0 has carried it since the rename
    // above. A refusal that depends on the diskette gives exit code 1; the unusable name below
    // gives 2.
    r = test::image_tool({"rename", image, "A", "C"});
    EXPECT_EQ(r.exit_code, 1);
    EXPECT_EQ(r.err, "hostdisk-image rename: " + image +
                         ": the name C is on the active label 00009/0; nothing is changed\n");
    r = test::image_tool({"rename", image, "A", "TOO.LONG"});
    EXPECT_EQ(r.exit_code, 2);

    // A put after a delete takes the freed label, and writes behind the highest extent.
    EXPECT_EQ(test::image_tool({"delete", image, "A"}).exit_code, 0);
    put_files(dir, image, {{"D.TXT", "d1\n"}});
    EXPECT_EQ(rows(image),
              "00008/0  D        01003 01003 01004|00009/0  C        01002 01002 01003|");
    expect_consistent(image, 2, "after a put into the freed label");

    // Both deleted, then a put of two sectors from the start of the data area: over C's
    // extent, which undelete then refuses.
    EXPECT_EQ(test::image_tool({"delete", image, "D"}).exit_code, 0);
    EXPECT_EQ(test::image_tool({"delete", image, "C"}).exit_code, 0);
    put_files(dir, image, {{"E.TXT", "e1\ne2\ne3\ne4\n"}});
    EXPECT_EQ(rows(image),
              "00008/0  E        01001 01002 01003|00009/0  C        01002 01002 01003|");
    r = test::image_tool({"undelete", image, "C"});
    EXPECT_EQ(r.exit_code, 1);
    EXPECT_NE(r.err.find("00008/0 E holds a sector of it"), std::string::npos) << r.err;
    // A deleted label whose extent overlaps an active one is no inconsistency: check counts it as
    // free.
    expect_consistent(image, 1, "after a refused undelete");
    EXPECT_EQ(test::image_tool({"extract", image, "E"}).out, "e1\ne2\ne3\ne4\n");
}

// A record in a sector with a deleted-data mark is left out as archive readers leave it.
TEST(DeletedRecords, LeftOutByExtractAndNotedByCheck) {
    // The mark belongs to the sector in the image and not to the label, so it has to survive being
    // saved and read again in both formats.
    for (const char* format : {"d88", "imd"}) {
        SCOPED_TRACE(format);
        std::string image =
            test::formatted_diskette({.path = test::make_temp_dir() + "/d." + format}).path;
        label_spec foo = test::figures("01001", "01004", "00240", "0080", 'B', "     ");
        foo.eoe = "01003";
        test::put_data_set(image, 256, 8, 0, foo,
                           records_of({"R1", "R2", "R3", "R4", "R5", "R6", "R7", "R8", "R9"}));
        // The mark is set on the finished diskette through the model of the image: cylinder 1,
        // head 0, sector 2 is the address 01002. With three records to a sector, that one holds R4
        // to R6.
        disk_image model = test::model_of(image);
        test::sector_of(model, 1, 0, 2).deleted = true;
        test::save_image(image, format, model);

        test::run_result r = test::image_tool({"extract", image, "FOO"});
        EXPECT_EQ(r.exit_code, 0) << r.err;
        EXPECT_EQ(r.out, "R1\nR2\nR3\nR7\nR8\nR9\n");
        // Leaving records out is a note on the error output and not a failure: the exit code stays
        // 0 and the records themselves go to the standard output.
        EXPECT_EQ(r.err,
                  "hostdisk-image extract: note: FOO: sector 01002 has a deleted-data mark: its 3 "
                  "records are left out (--include-deleted keeps them)\n");
        r = test::image_tool({"extract", image, "FOO", "--include-deleted"});
        EXPECT_EQ(r.out, "R1\nR2\nR3\nR4\nR5\nR6\nR7\nR8\nR9\n");
        EXPECT_EQ(r.err,
                  "hostdisk-image extract: note: FOO: sector 01002 has a deleted-data mark; its "
                  "records are kept (--include-deleted)\n");
        // The deleted-data mark is worth a note, but the diskette is still consistent and the exit
        // code 0.
        r = test::image_tool({"check", image});
        EXPECT_EQ(r.exit_code, 0);
        EXPECT_EQ(r.out, image +
                             ": note: 00008/0 FOO: sector 01002 has a deleted-data mark "
                             "(extract leaves its records out)\n" +
                             image + ": consistent: 1 data sets, 70 free labels\n");
    }
}

// SALES on two diskettes: part 1 continued, part 2 the last.
struct volume {
    char indicator;
    const char* sequence;
    std::vector<std::string> records;
    // volume_image knows two values, 0080 and 0040; any other text would be laid out as records of
    // 40 bytes.
    const char* record_length = "0080";
};

// Writes one part of SALES into the single sector 01001, so the records must fit in one block of
// 240: three of 80 bytes or six of 40. More would make the unsigned subtraction for the offset
// wrap around.
std::string volume_image(const std::string& path, const volume& v) {
    std::string image = test::formatted_diskette({.path = path}).path;
    label_spec s = test::figures("01001", "01002", "00240", v.record_length, 'B', "     ");
    s.name = "SALES";
    s.eoe = "01001";
    s.multivolume = v.indicator;
    s.sequence = v.sequence;
    const std::size_t length = std::string(v.record_length) == "0080" ? 80 : 40;
    // The offset is what the records leave free in the block, with zeros in front up to five
    // digits: two records of 80 give 00080, three give 00000 and one of 40 gives 00200.
    s.offset = std::to_string(240 - v.records.size() * length);
    s.offset.insert(0, 5 - s.offset.size(), '0');
    test::put_data_set(image, 256, 8, 0, s, records_of(v.records, length));
    return image;
}

TEST(MultivolumeDataSets, PartsWarnAndJoinInSequenceOrder) {
    std::string dir = test::make_temp_dir();
    std::string first = volume_image(dir + "/1.d88", {'C', "01", {"A1", "A2", "A3"}});
    std::string second = volume_image(dir + "/2.d88", {'L', "02", {"B1", "B2"}});
    // The columns in this piece are the attribute B, the exchange type E and the VOL column with
    // C01.
    EXPECT_NE(test::image_tool({"list", first}).out.find(" B E C01 "), std::string::npos);
    for (const auto& [image, warning] : {std::pair{first, "'01', multivolume indicator C"},
                                         std::pair{second, "'02', multivolume indicator L"}}) {
        test::run_result r = test::image_tool({"extract", image, "SALES"});
        EXPECT_EQ(r.exit_code, 0);
        EXPECT_EQ(r.err, std::string("hostdisk-image extract: warning: SALES is one part of a "
                                     "data set on several volumes (volume sequence number ") +
                             warning + "); extract IMAGE... NAME --volumes joins the parts\n");
    }
    // The second volume is named first on purpose: the parts must be joined by their sequence
    // numbers and not in the order of the arguments. With all parts there, the warning of the
    // single extracts is gone.
    test::run_result joined = test::image_tool({"extract", second, first, "SALES", "--volumes"});
    EXPECT_EQ(joined.exit_code, 0) << joined.err;
    EXPECT_EQ(joined.err, "");
    EXPECT_EQ(joined.out, "A1\nA2\nA3\nB1\nB2\n");

    // Each case pairs the first volume with one other that breaks a single rule. In the messages
    // @1 stands for the path of the first volume and @2 for that of the other, as the paths are
    // known only when the test runs.
    struct refusal {
        const char* what;
        volume other;
        const char* message;  // after "hostdisk-image extract: SALES: "
    } refusals[] = {
        {"a gap", {'L', "03", {"C1"}}, "volume 2 is missing (the next part, on @2, is volume 3)"},
        {"the same number twice", {'L', "01", {"C1"}}, "volume 1 is on both @2 and @1"},
        {"the last part continued",
         {'C', "02", {"C1"}},
         "the part on @2, volume 2, is continued on another volume, and volume 3 is missing"},
        {"another record length",
         {'L', "02", {"C1"}, "0040"},
         "the part on @2 (records of 40 bytes, blocks of 240) has another record format than the "
         "one on @1 (records of 80 bytes, blocks of 240)"},
    };
    for (const refusal& c : refusals) {
        std::string other = volume_image(dir + "/" + c.what + ".d88", c.other);
        std::string message = c.message;
        // The search starts from the beginning after each replacement, so a path must not contain
        // the mark itself, or the loop would not end.
        for (auto [mark, path] : {std::pair{"@1", first}, std::pair{"@2", other}})
            for (std::size_t at; (at = message.find(mark)) != std::string::npos;)
                message.replace(at, 2, path);
        test::run_result r = test::image_tool({"extract", other, first, "SALES", "--volumes"});
        EXPECT_EQ(r.exit_code, 1) << c.what;
        // The parts are checked before any record is written, so even the records of the good
        // first volume must not appear.
        EXPECT_EQ(r.out, "") << c.what;
        EXPECT_EQ(r.err, "hostdisk-image extract: SALES: " + message + "; nothing is written\n")
            << c.what;
    }
    // Joining needs one data set name, so --all together with --volumes is refused with exit code
    // 2, unlike the refusals above, which give 1.
    test::run_result r = test::image_tool({"extract", first, "--all", "--volumes"});
    EXPECT_EQ(r.exit_code, 2);
}

}  // namespace

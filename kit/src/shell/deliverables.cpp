// The suite's deliverables: names, fixed GUIDs, help pages and help letters.
// The GUIDs identify plug-ins and commands across sessions: never change them.
#include <cstdio>
#include <cstring>
#include <vector>

#include "kit/shell/shell.h"

namespace kit {
namespace {

// Shared value for the next-to-last column of every row except "Tiabeistith" (which carries its
// own pair), and of kUnknown. One definition keeps that column identical across the table, so
// changing it changes every row that uses it at once.
constexpr unsigned int kMsc = 0x791;
// Shared value for the last column, paired with kMsc and used by the same rows. "Tiabeistith" is
// the only row that spells out a different pair inline, so a new row should use kMsc and kSr
// unless it really needs its own values.
constexpr unsigned int kSr = 0x900088A5;

// One row per deliverable, in this column order: the name FindDeliverable matches on, two GUIDs in
// registry text form, a help page path, an optional second path, a help letter, a flag, and the
// kMsc and kSr pair. The second path is null on most rows. Every row whose first path begins with
// '/' repeats it there without the slash, and "Gefagriam" gives a different folder. The help
// letter is L'h', L'j', 0 or kAnyTextHelp. Deliverables hands out the rows in this order, and
// lookups scan them from the top.
const Deliverable kDeliverables[] = {
    {"Stimond", L"500DD351-61EF-4E14-9B81-96DF48FC3B63", L"73A4BDC7-96CF-4D7F-A70A-38C080F74627", "Halvik'sScripts/Halvik'sScripts.htm", nullptr, L'h', true, kMsc, kSr},
    {"Dumeifound", L"5A3C2133-07C6-486A-AD5C-7579468AC341", L"C6812B3C-67C0-446C-B793-C3252D683353", "Halvik'sScripts/Halvik'sScripts.htm", nullptr, L'h', true, kMsc, kSr},
    {"Drubrein", L"588E8453-7EEF-4B32-9A14-CB0458163B76", L"3C2F1973-12A9-4DBC-89A1-9A986E4E10AB", "Halvik'sScripts/Halvik'sScripts.htm", nullptr, L'h', false, kMsc, kSr},
    {"Daiskiatrar", L"27C9F8DE-C561-4B39-A59E-15021E130EE1", L"2F92F830-74E0-4759-88EC-FFCBA972C21E", "Halvik'sScripts/Halvik'sScripts.htm", nullptr, L'h', false, kMsc, kSr},
    {"Zeitheith", L"E50DDFDC-125E-4A7B-899F-705D22FB9E9F", L"FA20AD59-9ABC-410C-818A-E4CCFDFBF461", "Halvik'sScripts/Halvik'sScripts.htm", nullptr, L'h', true, kMsc, kSr},
    {"Bedaikouth", L"28DB6D70-675B-4298-826C-D60CF1A0D407", L"886D3819-0DC1-4058-B25E-1FFAABAC78FB", "Halvik'sScripts/Halvik'sScripts.htm", nullptr, L'h', true, kMsc, kSr},
    {"Trainaitran", L"CC89BA77-D61D-4CE8-8B46-E8BA4EB42E74", L"97FC2E8E-9484-40A3-BC99-3762B44664D7", "Halvik'sScripts/Halvik'sScripts.htm", nullptr, L'h', false, kMsc, kSr},
    {"Zomoth", L"FA52253C-6C4E-425B-8229-5BE3F422A5F9", L"6ACEA984-6C68-49A2-B124-057743F89A24", "Halvik'sScripts/Halvik'sScripts.htm", nullptr, L'h', true, kMsc, kSr},
    {"Theisugais", L"06887A76-AD50-4BA9-B13D-549176B6B8F0", L"B7A3C92C-EE32-496D-9B55-0BBEA17DBB40", "Halvik'sScripts/Halvik'sScripts.htm", nullptr, L'h', true, kMsc, kSr},
    {"Broulaskas", L"F00708A1-2451-4C54-AB85-CCA38A6DDC9B", L"3906BA47-0D47-42D3-BD16-8A21196C1517", "Halvik'sScripts/Halvik'sScripts.htm", nullptr, L'h', true, kMsc, kSr},
    {"Kloudridir", L"23B28977-EABB-4FE5-8337-F262509A6E1C", L"AFCD6F55-418A-4389-90D0-2A3280D1E49A", "Halvik'sScripts/Halvik'sScripts.htm", nullptr, L'h', true, kMsc, kSr},
    {"Beipoth", L"751F5DB1-5084-439A-9F3B-65005C194415", L"3B657BD2-3691-4D65-9CB3-D2EF4E9477FD", "Halvik'sScripts/Halvik'sScripts.htm", nullptr, L'h', true, kMsc, kSr},
    {"Fubegrerk", L"649C99B2-A484-48CE-852C-73DEAF96A469", L"F005A9E5-580E-4519-B248-3AF5199B6F79", "VarazUvor/VarazUvor.htm", nullptr, L'j', true, kMsc, kSr},
    {"Tubail", L"0ACDC158-DFE4-4AED-A2AD-B1EE2B187938", L"767E36BD-6ADB-4B8F-9509-49465EB8B13B", "VarazUvor/VarazUvor.htm", nullptr, L'j', false, kMsc, kSr},
    {"Gefagriam", L"B5042AFA-7896-41C0-A729-2700602F6FE6", L"71147440-B4CE-4E7B-87BF-0698A193348D", "VarazUvor/VarazUvor.htm", "_RESOURCE/VarazUvor/VarazUvor.htm", L'j', false, kMsc, kSr},
    {"Teistaifux", L"D475B30F-7D08-4A0C-9A24-B2E18A50231A", L"ACFC4EB5-836F-4307-9248-E7EB30F49182", "VarazUvor/VarazUvor.htm", nullptr, L'j', true, kMsc, kSr},
    {"Gifiamerk", L"F2892477-A2C2-41DE-B15A-6C2C0A5AD29B", L"B7D2B6CE-61F9-49E4-A63E-6F0197BF0E1A", "VarazUvor/VarazUvor.htm", nullptr, L'h', true, kMsc, kSr},
    {"Zugeifil", L"113DC88D-A1BA-4C84-B9D8-4FAE29847E97", L"F76AE1F3-3031-4456-9E08-F1AFBF263FBA", "VarazUvor/VarazUvor.htm", nullptr, L'j', true, kMsc, kSr},
    {"Neivuth", L"8F10EC41-EEE5-49BE-9AEA-7EF5EB18D967", L"7F96D27C-AF9A-4541-B64F-28E7F3AA56C5", "VarazUvor/VarazUvor.htm", nullptr, L'j', true, kMsc, kSr},
    {"Nouklafeith", L"826831E9-FE07-490F-B850-8591D42E46F0", L"48A67461-1381-4D8C-AD10-8A670016CCB7", "VarazUvor/VarazUvor.htm", nullptr, L'j', false, kMsc, kSr},
    {"Toupobrand", L"B9A070BF-AD0A-4BF4-A5E4-91931A0C0FCC", L"607F06E0-8114-4A70-9A38-1DBBD8B2AB1C", "VarazUvor/VarazUvor.htm", nullptr, L'j', false, kMsc, kSr},
    {"Thogialuth", L"79ADA904-71AB-4ADB-8B03-63BBBAEB37A1", L"A22BF4EE-CCCF-4AB1-9100-2B8E6BE67A40", "VarazUvor/VarazUvor.htm", nullptr, L'j', false, kMsc, kSr},
    {"Moudrobond", L"8F3594DA-A986-4343-8A29-F4463083E792", L"494681E3-1800-4EE6-B026-E6C5CFC7DBF6", "VarazUvor/VarazUvor.htm", nullptr, L'h', true, kMsc, kSr},
    {"Peireinond", L"47F5741A-8104-471A-85FA-AAAAD0960C36", L"78AB341C-FF3B-466F-B83A-22B92E5E8DF2", "VarazUvor/VarazUvor.htm", nullptr, L'h', true, kMsc, kSr},
    {"Troutox", L"C91D6D4C-CF61-468E-8F91-D9589EB39E60", L"D1E606BD-AD5E-4930-9E84-6DDA238D017F", "VarazUvor/VarazUvor.htm", nullptr, L'h', true, kMsc, kSr},
    {"Neibreveis", L"D448974B-1712-4B74-A5D0-09871C0C7547", L"B210FAE5-4F9E-4553-B75F-832797AA0B7A", "VarazUvor/VarazUvor.htm", nullptr, L'h', false, kMsc, kSr},
    {"Duleibriax", L"92652156-4299-46C3-8B23-CBD0A29E76E7", L"676EF523-786D-48BE-9519-3A4A929E6CA0", "VarazUvor/VarazUvor.htm", nullptr, L'h', true, kMsc, kSr},
    {"Sifathun", L"1F494513-90F5-4EE5-9F14-64C0E548B70D", L"B18E2FB2-9E20-4CF2-A4B1-1B792482BC2D", "VarazUvor/VarazUvor.htm", nullptr, L'h', false, kMsc, kSr},
    {"Zumousom", L"B0ECA009-233A-4EA3-A3D2-C61DE984F517", L"D409E665-76B0-428C-8D3D-3FB313B59385", "VarazUvor/VarazUvor.htm", nullptr, L'h', false, kMsc, kSr},
    {"Laigreinil", L"3D41FED7-05C0-485C-8AA1-D1A8DC2581B1", L"A4D43A48-6054-47C0-8605-784FA045B0EE", "VarazUvor/VarazUvor.htm", nullptr, L'h', false, kMsc, kSr},
    {"Steifirk", L"DE4A823E-9587-4C82-B849-035E50469C7B", L"3C43810B-73CF-406F-9CA9-26953FA1887D", "VarazUvor/Selection.htm", nullptr, L'h', true, kMsc, kSr},
    {"Sediakleirk", L"DFB00265-B588-4AE2-84B9-46C0798471CE", L"3DA97DF9-49C8-4B8C-9A22-19CA02225AC2", "VarazUvor/Selection.htm", nullptr, L'h', true, kMsc, kSr},
    {"Diatokork", L"8CB91D9B-1B7F-4BD4-9729-7F74C8600C3A", L"603EAD47-5236-4D98-B6FA-F8149D7EE3E2", "VarazUvor/Selection.htm", nullptr, 0, true, kMsc, kSr},
    // Helix reshaping.
    {"Thiazoth", L"C41F5590-677E-40E8-9D35-739B1A33A88B", L"83EE2ECB-BA8E-4DC4-9789-505FCB7C1FA5", "Halvik'sEditPoints/Halvik'sEditCurvePoints.htm", nullptr, L'h', true, kMsc, kSr},
    {"Stoklistil", L"ACB5A1A0-91D7-42BC-A3FA-1F07306C63DC", L"7FAFFC11-7B5F-4D1E-B303-61E353E826D4", "Halvik'sEditPoints/Halvik'sEditCurvePoints.htm", nullptr, L'h', true, kMsc, kSr},
    {"Doustux", L"1552EE94-5DA5-4D92-97BA-1D1099A87FCF", L"BDEEBD52-4E7A-4F32-8657-12E6A5B4EF96", "Halvik'sEditPoints/Halvik'sEditCurvePoints.htm", nullptr, L'h', true, kMsc, kSr},
    {"Dreitrias", L"F036618F-A0F8-4CE3-9E99-09CEA36192E7", L"DDC69B3E-BC3E-412B-BA74-4BD706A36149", "Halvik'sEditPoints/Halvik'sEditCurvePoints.htm", nullptr, L'h', true, kMsc, kSr},
    {"Shouseisar", L"3CDAE59F-8738-4BFE-A9CD-637B6F3DF4A6", L"419452DA-500D-45BF-93B6-CAD8B3F33FE4", "Halvik'sEditPoints/Halvik'sEditCurvePoints.htm", nullptr, L'h', true, kMsc, kSr},
    {"Zeichiark", L"4B3D2B64-9FF2-4518-BD0A-51D80E8DC5E0", L"ECB3E675-DD9C-4C75-B176-C746195DC71F", "Halvik'sEditPoints/Halvik'sEditCurvePoints.htm", nullptr, L'h', true, kMsc, kSr},
    {"Tiverk", L"9F777EDD-B8C1-459F-A6C8-7CCF72C236B6", L"405EC461-8459-443B-AE12-BFA2B905264A", "Halvik'sEditPoints/Halvik'sEditCurvePoints.htm", nullptr, L'h', true, kMsc, kSr},
    // Grip moves along normals, control-point index dots and gathering.
    {"Skashoveis", L"F5AB9DE6-4F95-45C0-8C51-EC81C64B5923", L"6FCC8930-4EF7-400C-9BFA-BD603EE5AFB2", "Halvik'sEditPoints/Halvik'sEditCurvePoints.htm", nullptr, L'h', true, kMsc, kSr},
    {"Granath", L"9FC43C13-D1D2-41BE-A57A-59B41B07F24E", L"BA51548C-824E-4CD8-A2BE-5961BF8AED5C", "Halvik'sEditPoints/Halvik'sEditCurvePoints.htm", nullptr, L'h', true, kMsc, kSr},
    {"Gripouplen", L"73687A77-3531-4EB3-9AC1-DCF652D48A8D", L"2EBAC0B5-D34F-400D-B082-F2FBF645D12E", "Halvik'sEditPoints/Halvik'sEditCurvePoints.htm", nullptr, L'h', true, kMsc, kSr},
    {"Thedous", L"9907578B-9ED0-4E28-A7C6-72EDDE7F5127", L"56C14055-EE2A-4338-87BA-74FF5CBB05C5", "Halvik'sEditPoints/Halvik'sEditCurvePoints.htm", nullptr, L'h', true, kMsc, kSr},
    {"Zianepourk", L"1653474C-E820-4C0C-9993-84FA3401E751", L"046A9998-A768-42AD-A965-F72907F0DB47", "Halvik'sEditPoints/Halvik'sEditCurvePoints.htm", nullptr, L'h', true, kMsc, kSr},
    {"Gremeipix", L"48C67CEB-0AA9-443D-BAA0-18939E42CBB6", L"6E0DA7E8-73D0-4AAD-B133-9168F6609312", "Halvik'sEditPoints/Halvik'sEditCurvePoints.htm", nullptr, L'h', true, kMsc, kSr},
    {"Kumomen", L"9B42EB89-A6F0-423A-B7AC-D618F1F7E2EE", L"25DEF353-2891-434E-B69F-470C70EC092B", "Halvik'sEditPoints/Halvik'sEditCurvePoints.htm", nullptr, L'h', true, kMsc, kSr},
    {"Gigaigeim", L"ED176E2F-3BFE-4EFB-B341-0FA38FF80578", L"B70BA1B2-7BAB-403D-BA2A-11AAC1CB6E2C", "Halvik'sEditPoints/Halvik'sEditCurvePoints.htm", nullptr, L'h', true, kMsc, kSr},
    // Control-net selections, the net mirror and the face merge.
    {"Faideidiath", L"23194D67-3B0D-46FC-BE82-44451FD5EF37", L"7C9BD22E-132D-43EE-B782-76F01DC1148F", "Halvik'sEditPoints/Halvik'sEditCurvePoints.htm", nullptr, L'h', true, kMsc, kSr},
    {"Stapleis", L"57A8F79A-CE9B-4B02-B206-9CC21A2640E0", L"57B6749F-DE7C-419B-83AE-38FFC397B387", "Halvik'sEditPoints/Halvik'sEditCurvePoints.htm", nullptr, L'h', true, kMsc, kSr},
    {"Braifom", L"C9286882-94E6-4A1C-BC98-884051C10755", L"3410DABD-6FF7-4586-B15B-48880ADF46C3", "Halvik'sEditPoints/Halvik'sEditCurvePoints.htm", nullptr, L'h', true, kMsc, kSr},
    {"Toumopialt", L"75802DDE-3555-4AE2-BD49-39037C454532", L"7E6EDC0E-DC76-419D-A399-C92692041E4C", "Halvik'sEditPoints/Halvik'sEditCurvePoints.htm", nullptr, L'h', true, kMsc, kSr},
    {"Paithutian", L"282E8192-E63C-4549-AA91-FD206B2E9485", L"DBC03425-132D-4C41-8F0B-4C6EE16A7E5B", "Halvik'sEditPoints/Halvik'sEditCurvePoints.htm", nullptr, L'h', true, kMsc, kSr},
    {"Zesoubrus", L"187EB54F-B532-4C5E-95ED-287A67CA724D", L"31FD58DE-955F-4F83-A1AE-4A7F8F701DEF", "Halvik'sEditPoints/Halvik'sEditCurvePoints.htm", nullptr, L'h', true, kMsc, kSr},
    {"Druklur", L"0185B6E7-BAA7-4B98-811C-E0750FE24D97", L"F476610B-23D8-4BF8-B782-B408933B2E2D", "Halvik'sEditPoints/Halvik'sEditCurvePoints.htm", nullptr, L'h', true, kMsc, kSr},
    {"Tiaklaith", L"C9ECCA5F-A221-4947-83AA-89DAA50331D7", L"70E8F212-8368-4675-BF40-0F6A0D25801C", "Halvik'sEditPoints/Halvik'sEditCurvePoints.htm", nullptr, L'h', true, kMsc, kSr},
    // Ring surface consoles (dialog shell, no help key; the ring tools' group page).
    {"Kegronith", L"A505D881-4004-4909-BCBF-D59638B0B770", L"D255026D-7FC3-47DE-ACED-FB73E85EB714", "HALVIK_QD/HALVIK_QD_Tools.htm", nullptr, 0, true, kMsc, kSr},
    {"Dritiam", L"AC2B6E0B-8752-4AD8-929E-0F86840706EF", L"424ACA2B-5B74-46D2-9C41-8EB0BF0E1C0A", "HALVIK_QD/HALVIK_QD_Tools.htm", nullptr, 0, true, kMsc, kSr},
    // Grip drags towards a centre or target, symmetric drags, world-Y row scaling.
    {"Fikoklel", L"24FF814C-DE7B-4B4E-AFD3-840AF5DE257D", L"20F82F54-C05A-48C4-911D-1AA0428A082E", "Halvik'sEditPoints/Halvik'sEditCurvePoints.htm", nullptr, L'h', true, kMsc, kSr},
    {"Triathogeim", L"79D86EB0-2B0B-46D0-9754-7A667B4AB2A0", L"D73F168F-435F-4433-9BA9-0F4E4D0EDBD9", "Halvik'sEditPoints/Halvik'sEditCurvePoints.htm", nullptr, L'h', true, kMsc, kSr},
    {"Fikligeith", L"DCCDDBE2-6493-4C32-88CE-872D88AC4869", L"76625177-9F47-447D-91BF-ED6C453CA5CF", "Halvik'sEditPoints/Halvik'sEditCurvePoints.htm", nullptr, L'h', true, kMsc, kSr},
    {"Tabreiskoum", L"AFFA3158-2C1E-43C9-81CF-CF9FD7E93886", L"427ACC0A-AA06-44FB-8416-10A0CA57C38B", "Halvik'sEditPoints/Halvik'sEditCurvePoints.htm", nullptr, kAnyTextHelp, true, kMsc, kSr},
    {"Triavuvel", L"181ACCB2-793B-4A72-8FA8-B046AB97FB06", L"51AB9BAB-D883-4D8F-9BAE-211709F61A75", "Halvik'sEditPoints/Halvik'sEditCurvePoints.htm", nullptr, L'h', true, kMsc, kSr},
    {"Testiaplax", L"80CABC50-64B2-41E4-A1B9-10174239B2E9", L"F8AC3B82-28EB-41A1-9C24-85AA1E0172CF", "Halvik'sEditPoints/Halvik'sEditCurvePoints.htm", nullptr, L'h', true, kMsc, kSr},
    {"Dounuth", L"B9F10443-6FC6-4AC6-BFE5-4BF2A2C6F107", L"D208EE09-5DCE-42AD-9E7B-9D0AAFF7614A", "Halvik'sEditPoints/Halvik'sEditCurvePoints.htm", nullptr, L'h', true, kMsc, kSr},
    // Fall-offs, creases and smoothing of control nets.
    {"Keiriaram", L"47519B26-24B8-44A2-AA59-0DD524E940D5", L"74C5C09F-BC54-424E-9F77-9DD60640B6B0", "Halvik'sEditPoints/Halvik'sEditCurvePoints.htm", nullptr, L'h', true, kMsc, kSr},
    {"Cheigeix", L"8C502F1C-FC7C-4B84-BC6D-8A073C88DBEE", L"3FA0A659-D4A5-4ACC-96A7-8496345FCB6D", "Halvik'sEditPoints/Halvik'sEditCurvePoints.htm", nullptr, L'h', true, kMsc, kSr},
    {"Brinoudound", L"9A0EB3C7-3912-4CFA-8CD8-C475725DEB74", L"AE8A3791-B0DA-4DDD-BC13-4E6CFFE71F5F", "Halvik'sEditPoints/Halvik'sEditCurvePoints.htm", nullptr, L'h', true, kMsc, kSr},
    {"Droubadaix", L"E217E89D-E920-4183-AA29-9833D6E9563C", L"12C6CFD9-B501-47FD-BF99-31A7CF3DCE51", "Halvik'sEditPoints/Halvik'sEditCurvePoints.htm", nullptr, L'h', true, kMsc, kSr},
    {"Draigogailt", L"511CACFF-B3B5-4B36-B3B6-5AB2B8FFA31F", L"FA3F636E-5956-4252-BE24-A86205E378D1", "Halvik'sEditPoints/Halvik'sEditCurvePoints.htm", nullptr, L'h', true, kMsc, kSr},
    {"Dradrialt", L"0AD3F055-786C-43A4-B0ED-83A094B4F87B", L"912AC71B-C1EF-4E45-A085-B97414BA62A7", "Halvik'sEditPoints/Halvik'sEditCurvePoints.htm", nullptr, L'h', true, kMsc, kSr},
    {"Thiskegom", L"8552F53F-C205-42B4-8184-457C4CCB6B4A", L"875B34AD-E1C0-4243-B3E9-307037E8B295", "Halvik'sEditPoints/Halvik'sEditCurvePoints.htm", nullptr, L'h', true, kMsc, kSr},
    {"Daineisaith", L"AD61ED9E-45C4-4AEF-B01A-F2CEC6AA6F07", L"52B8CF5F-3AEC-435A-968A-47505B8AE6A7", "Halvik'sEditPoints/Halvik'sEditCurvePoints.htm", nullptr, 0, true, kMsc, kSr},
    // Control-point rows: twist, scale, turn, flatten, close; iso-average control curves.
    {"Toufeimund", L"F68BB1B7-50EE-43C5-BC09-B9894010293C", L"CF0F1E82-EA58-4E9E-A4F8-6AA21588D8A3", "Halvik'sEditPoints/Halvik'sEditCurvePoints.htm", nullptr, L'h', true, kMsc, kSr},
    {"Stiakifir", L"B460EDA1-F982-4C59-A3F7-72DF0E2C75E4", L"A08BAB15-D128-4595-888D-175AF407A028", "Halvik'sEditPoints/Halvik'sEditCurvePoints.htm", nullptr, L'h', true, kMsc, kSr},
    {"Fiavepoum", L"2E8BC79C-9405-4D52-9697-20627989A660", L"7FDE3558-3F83-4113-B106-55932831C4FC", "Halvik'sEditPoints/Halvik'sEditCurvePoints.htm", nullptr, L'h', true, kMsc, kSr},
    {"Taveboum", L"0A0356C4-1747-4A16-B87B-ED5D66C3B2E9", L"F001AC65-A423-45A0-ACD4-5DD9FA2A6AF9", "Halvik'sEditPoints/Halvik'sEditCurvePoints.htm", nullptr, L'h', true, kMsc, kSr},
    {"Sikidreil", L"7DBA885C-A317-48FD-807F-FE226D8A95F0", L"19D4209F-7EC9-4F06-9FB0-FF8D2D01BF0C", "Halvik'sEditPoints/Halvik'sEditCurvePoints.htm", nullptr, L'h', true, kMsc, kSr},
    {"Trounitrial", L"55791282-0C45-4C79-AB0A-BD57635F1889", L"D0632038-7ADF-4B3D-B068-390C5EB3C85A", "Halvik'sEditPoints/Halvik'sEditCurvePoints.htm", nullptr, L'h', true, kMsc, kSr},
    // Carat weights and stone rescaling.
    {"Naboper", L"0C335F43-4162-4A78-8B58-22154674FAA5", L"579E7823-47CE-40F0-B0EB-B75D51B73718", "VarazUvor/VarazUvor.htm", nullptr, L'h', true, kMsc, kSr},
    {"Kiadoustilt", L"0ADBD250-7906-45D9-BEAD-A8F5152E2E4A", L"39115149-4250-48DE-8473-F038A5BA369D", "HALVIK_QD/HALVIK_QD_Tools.htm", nullptr, L'h', true, kMsc, kSr},
    {"Bratheikoul", L"C10CCBF1-AEF4-40CB-8C00-50BDCF1A9F5E", L"219C5DC3-2FB4-4BEC-B282-6F15EBF8A279", "HALVIK_QD/HALVIK_QD_Tools.htm", nullptr, 0, true, kMsc, kSr},
    {"Katruselt", L"0A32F21E-9E8F-4CC6-84A4-7957BBFEA5A1", L"3F48E834-BE24-420A-91A1-159E31E4BDA4", "HALVIK_QD/HALVIK_QD_Tools.htm", nullptr, L'h', true, kMsc, kSr},
    // Stone models.
    {"Bratotand", L"0BEA654E-20F4-4D37-AEFF-439B060F68E3", L"0E5719A6-10E5-4FDB-9788-4003EE328604", "VarazUvor/VarazUvor.htm", nullptr, L'h', true, kMsc, kSr},
    {"Raineichalt", L"0AD3124E-8695-4B11-96B6-211D9308F370", L"D87C33F8-52F3-47C5-8D4F-609B77A5D27D", "VarazUvor/VarazUvor.htm", nullptr, L'h', true, kMsc, kSr},
    {"Plimuraith", L"CF39A16B-6CE3-4CF2-9215-CAC216D69810", L"1581271D-66E4-4C5A-8C1E-BBB3ECD2DD0C", "VarazUvor/VarazUvor.htm", nullptr, 0, true, kMsc, kSr},
    {"Sichoudend", L"2AE09F56-87DF-45A7-A73D-F06F8A4F6DB2", L"3A9E8FB0-DDF8-4066-B6D2-396E9CFA0AED", "VarazUvor/VarazUvor.htm", nullptr, 0, true, kMsc, kSr},
    {"Raichouth", L"D5788730-678E-41BE-9792-F66F46571151", L"3BB123DB-2A10-43D5-9746-7D727FB3E0FC", "VarazUvor/VarazUvor.htm", nullptr, L'h', true, kMsc, kSr},
    {"Braishigeis", L"CB2FD64A-38ED-4E8B-B09F-28B80170E039", L"E43A6598-25DD-4A62-B56B-03A88C35BF22", "VarazUvor/VarazUvor.htm", nullptr, L'h', true, kMsc, kSr},
    {"Statrark", L"E074156A-89B6-4E7C-9EFE-F6838813023F", L"73854B4B-2DAC-4E15-87DF-31138EFFB12B", "HALVIK_QD/HALVIK_QD_Tools.htm", nullptr, L'h', true, kMsc, kSr},
    {"Mesofail", L"9E50CF73-B3AE-4D9D-8652-B96ACAAE0334", L"D9682804-2A3F-41D2-B201-D39C20A804B4", "VarazUvor/VarazUvor.htm", nullptr, L'h', true, kMsc, kSr},
    {"Sustomour", L"08205FFA-A36F-4A58-A615-BE3FCC1F3622", L"45631F03-04B8-45C7-95B6-CADB84294056", "VarazUvor/VarazUvor.htm", nullptr, L'j', true, kMsc, kSr},
    {"Laifuskeil", L"D5AC14B0-11E0-47CA-81EA-E537187E86F7", L"034F3A71-7EE3-48C8-AD0A-A9365B9D0430", "HALVIK_QD/HALVIK_QD_Tools.htm", nullptr, L'h', true, kMsc, kSr},
    // Ring makers (dialogs; no help key).
    {"Raikinax", L"8850D4FB-7E26-40BE-92D1-D289D9C9A770", L"AD91BD13-F667-4A64-BE54-4493BA7E20B9", "HALVIK_QD/HALVIK_QD3.htm", nullptr, 0, true, kMsc, kSr},
    {"Taifeikirk", L"C533EC51-BB93-4886-8C11-A04433ECDBC4", L"C75DAFCF-ECEB-429A-9C37-D76ACD26404D", "HALVIK_QD/HALVIK_QD2.htm", nullptr, 0, false, kMsc, kSr},
    // Setting-head dialogs (no help key).
    {"Litoudrex", L"C0FAAD9B-14BC-480E-8F1C-B1E04F426853", L"10493F8C-BA38-470C-AA95-B50B59F972AD", "/HALVIK_QD/HALVIK_QD_Tools.htm", "HALVIK_QD/HALVIK_QD_Tools.htm", 0, true, kMsc, kSr},
    {"Thozabax", L"8823A259-AECE-4B43-B3B5-CF9C2A385FA4", L"9684105C-1809-47D1-9E01-584A910672E7", "/Halvik'sScripts/Halvik'sThozabax.htm", "Halvik'sScripts/Halvik'sThozabax.htm", 0, true, kMsc, kSr},
    {"Tiatoult", L"DCAA594C-297B-42E6-B9DC-4308E91A0E67", L"036CB99D-EAF9-4257-A131-8A7B1292EC54", "/Halvik'sScripts/Halvik'sThozabax.htm", "Halvik'sScripts/Halvik'sThozabax.htm", 0, true, kMsc, kSr},
    {"Kliaplor", L"693A2D7E-F898-4EE5-8973-D54748D4F778", L"FDAC4BD0-537B-4550-89AD-786231F21C6B", "Halvik'sEditPoints/Halvik'sEditCurvePoints.htm", nullptr, L'h', true, kMsc, kSr},
    {"Stebiameirk", L"41B5C68D-DCDD-462D-B8A5-87D1796F729B", L"97188399-E940-4ECE-96FC-C538C75E5151", "Halvik'sEditPoints/Halvik'sEditCurvePoints.htm", nullptr, L'h', true, kMsc, kSr},
    {"Vechiasteix", L"B97CF81E-BF98-459B-AF39-FF0B6B5B0325", L"B86C6820-AC8B-42CA-A80A-A5C7CA690A8C", "Halvik'sEditPoints/Halvik'sEditCurvePoints.htm", nullptr, L'h', true, kMsc, kSr},
    {"Daibouzeind", L"DCD39F82-9965-42E9-BCEF-509F7CB61131", L"C62CF2CE-1D95-4D28-BCB3-B9408F642666", "Halvik'sEditPoints/Halvik'sEditCurvePoints.htm", nullptr, L'h', true, kMsc, kSr},
    {"Plifeistalt", L"96C296C6-F6EB-44C5-B88C-CBCDFA0C1767", L"C0CB51E0-FF38-4FC3-A5EC-676994C5197A", "Halvik'sEditPoints/Halvik'sEditCurvePoints.htm", nullptr, L'h', true, kMsc, kSr},
    {"Stiazox", L"D9A6D121-07F7-48C9-844C-E638ED82F6B8", L"B05E8C2F-71D0-47EC-B1C5-8839D48ED6B7", "Halvik'sEditPoints/Halvik'sEditCurvePoints.htm", nullptr, L'h', true, kMsc, kSr},
    {"Toupouplirk", L"1DFC8A0A-87A9-4078-9C20-656007F06C89", L"1E0269B0-2067-42C1-ADDD-3498E56CCC06", "Halvik'sEditPoints/Halvik'sEditCurvePoints.htm", nullptr, L'h', true, kMsc, kSr},
    {"Plainoubos", L"F000BEDA-AD51-404E-BBC7-853565783231", L"41B8D77D-31FA-4DB7-A5E5-920EC415CE0F", "Halvik'sEditPoints/Halvik'sEditCurvePoints.htm", nullptr, L'h', true, kMsc, kSr},
    {"Fithor", L"C8DF0276-65FC-4E84-B3FE-B75C32B17280", L"71ABF766-C059-4FA0-8C48-4AEE2026C255", "Halvik'sEditPoints/Halvik'sEditCurvePoints.htm", nullptr, L'h', true, kMsc, kSr},
    {"Shureirk", L"3698F4F2-1BFD-4EE8-B3CA-EEFA8DF47773", L"0C9AC061-CD7C-4ABF-83D0-DE433EF90E02", "Halvik'sEditPoints/Halvik'sEditCurvePoints.htm", nullptr, 0, true, kMsc, kSr},
    {"Saliax", L"152DFCB8-79A9-4E11-9B83-0B404F2E1293", L"73329B7E-E3D1-4AA6-9080-263CACA94CBB", "Halvik'sEditPoints/Halvik'sEditCurvePoints.htm", nullptr, L'h', true, kMsc, kSr},
    {"Tiazouklil", L"970EBDB6-6CBB-4564-BD80-3300ECFF9D52", L"B26AAE45-77FF-4BE0-AC4E-F0CAEAA469B8", "Halvik'sEditPoints/Halvik'sEditCurvePoints.htm", nullptr, L'h', true, kMsc, kSr},
    {"Brigrougrol", L"16975649-7307-400C-BE28-FFD29095A450", L"D1F3A254-2EDF-411D-8A94-54E62D82072B", "Halvik'sEditPoints/Halvik'sEditCurvePoints.htm", nullptr, L'h', true, kMsc, kSr},
    {"Zeizund", L"7D866A3E-F220-4C87-8CDF-E7C5D805084B", L"DC949A3A-0B6B-4EA3-9BB6-B6752DB34F55", "Halvik'sEditPoints/Halvik'sEditCurvePoints.htm", nullptr, L'h', true, kMsc, kSr},
    {"Doubrasiar", L"F4412F2E-3FE6-4CD0-862E-AFCC0C2F0FBB", L"68EBE3E1-B4D0-48DA-BC15-EDDA061764AD", "Halvik'sEditPoints/Halvik'sEditCurvePoints.htm", nullptr, L'h', true, kMsc, kSr},
    {"Zipepir", L"AF80615F-1616-4F89-A848-6B6AF34EA6C1", L"E2D93A74-0E64-4217-8BCF-54BA14886513", "Halvik'sEditPoints/Halvik'sEditCurvePoints.htm", nullptr, L'h', true, kMsc, kSr},
    {"Rounabeix", L"57FAA3EE-6EF7-49BA-8950-BF723E3E0DD6", L"91C5AB44-944C-4C17-9EA5-A1EF4BC56F04", "Halvik'sEditPoints/Halvik'sEditCurvePoints.htm", nullptr, L'h', true, kMsc, kSr},
    {"Greleifoun", L"C78CDF9A-2FCE-4AD9-A83F-D06261A6CF7C", L"69D13ECB-37C5-44E4-A1B7-198D5363E6D6", "Halvik'sEditPoints/Halvik'sEditCurvePoints.htm", nullptr, L'h', true, kMsc, kSr},
    {"Driasias", L"A967C66F-6249-4D2F-B882-566DB7F46AFA", L"A1F597F4-4B4A-41A6-8932-FE93C1C81F9A", "Halvik'sEditPoints/Halvik'sEditCurvePoints.htm", nullptr, L'h', true, kMsc, kSr},
    // Ring sizes: finger-hole cylinders and circles, profiles, control points fitted to a size.
    {"Zunirk", L"99C270E8-5354-483E-BFD5-32ED67B0CF42", L"F74EACCF-C242-42B9-B574-E6A2A9529D03", "HALVIK_QD/HALVIK_QD_Tools.htm", nullptr, L'j', true, kMsc, kSr},
    {"Kluklishel", L"BDFD4AA0-C057-44EA-BFCD-5EE9BBE40D61", L"AEE99D73-FC7C-453C-BBF5-10036A0F4A37", "HALVIK_QD/HALVIK_QD_Tools.htm", nullptr, L'h', true, kMsc, kSr},
    {"Kaibrial", L"E5FA0DF6-3426-4502-84E3-C5E67B43A93C", L"7A9243CB-1118-495E-8798-49D20C41927A", "HALVIK_QD/HALVIK_QD_Tools.htm", nullptr, L'h', true, kMsc, kSr},
    {"Diaduskelt", L"4172654E-B363-43C1-90C0-81692DAF2015", L"748627A4-7419-4F6E-BCEC-DFCB1DFE50CD", "HALVIK_QD/HALVIK_QD_Tools.htm", nullptr, L'h', true, kMsc, kSr},
    {"Gradusous", L"C7140978-036D-40C7-B317-B882860AA1DD", L"013C3445-8F08-46CE-B9B4-B739CEF54184", "HALVIK_QD/HALVIK_QD_Tools.htm", nullptr, L'h', true, kMsc, kSr},
    {"Chirageilt", L"9ACFF484-9950-4994-81CF-5ED2839C8D3C", L"570DF924-5284-4D7D-BEC7-0C3C2C21639B", "HALVIK_QD/HALVIK_QD_Tools.htm", nullptr, L'h', true, kMsc, kSr},
    {"Reirein", L"F28D1442-DBF6-4E5C-86FF-668E3C6765E4", L"36CBECFC-65EB-4933-8195-8E1A021947CC", "HALVIK_QD/HALVIK_QD_Tools.htm", nullptr, L'h', true, kMsc, kSr},
    {"Nilairouth", L"423A2D6D-DA5D-44BA-A1B7-4D4116D6821C", L"2C2E6669-6BF1-4FE4-A056-6380A7D04D53", "HALVIK_QD/HALVIK_QD_Tools.htm", nullptr, L'h', true, kMsc, kSr},
    // Ring resize and ring-wide controls.
    {"Neizevith", L"1B6F3418-E8CF-40DE-B118-B3986CF6A961", L"05B98B42-3F46-4C04-9EC5-65E09129D54A", "HALVIK_QD/HALVIK_QD_Tools.htm", nullptr, L'h', true, kMsc, kSr},
    {"Shiabrunil", L"C8C57530-1FE8-4177-ACE3-5887CE7D957F", L"BB9A98D3-291F-443C-A07D-D4B6422E2751", "HALVIK_QD/HALVIK_QD_Tools.htm", nullptr, L'h', true, kMsc, kSr},
    {"Thibreil", L"8ABC135D-2E8E-4366-B016-DFA50E348CFE", L"110216C3-1A21-4FB1-8DBF-A420930BBB41", "HALVIK_QD/HALVIK_QD_Tools.htm", nullptr, L'h', true, kMsc, kSr},
    // Curve centres, flattening, averages, measurement dots and copied heights.
    {"Drianoril", L"D97C8393-63E7-42FB-93E9-DA207C132F46", L"75C03696-A70D-4CBD-A8AA-C1569661B65E", "HALVIK_QD/HALVIK_QD_Tools.htm", nullptr, L'h', true, kMsc, kSr},
    {"Nufiabround", L"F60BDF27-1DD9-4BDF-9615-047435C4B96B", L"8673F759-5DA8-4F2E-A5AB-D4AE379EFB61", "Halvik'sEditPoints/Halvik'sEditCurvePoints.htm", nullptr, L'h', true, kMsc, kSr},
    {"Vichitroux", L"E3A86796-8114-4126-A53E-DF5671AD0A3B", L"059A7433-C55E-413F-8EFB-754044A8E70F", "Halvik'sEditPoints/Halvik'sEditCurvePoints.htm", nullptr, L'h', true, kMsc, kSr},
    {"Stiskukux", L"9AE3A510-1041-419B-B94E-06AC747D6210", L"E176558F-3014-4B9F-85DF-DCDD7AC7BDEE", "Halvik'sEditPoints/Halvik'sEditCurvePoints.htm", nullptr, L'h', true, kMsc, kSr},
    {"Kebicheim", L"CB003835-4751-4107-A6E8-DA4D0B9707C1", L"AF8A84CB-A648-4ED9-9A3D-7DAA59BA83FF", "KESP_Tools/KESP_Tools.htm", nullptr, L'h', false, kMsc, kSr},
    {"Brezounound", L"60C8AA24-A0F8-4341-BD8A-FFA8B25755AA", L"09F6F70F-6F86-472F-913D-5DBD268AC22F", "Halvik'sEditPoints/Halvik'sEditCurvePoints.htm", nullptr, L'h', false, kMsc, kSr},
    {"Kleitrux", L"7C517FBD-16BE-462F-A5DF-EE2CBB3AFE09", L"E2C08DEB-6237-40F7-A9DD-BAE08A7F89E2", "Halvik'sEditPoints/Halvik'sEditCurvePoints.htm", nullptr, L'h', false, kMsc, kSr},
    {"Biavutrais", L"D91E9AE8-A7A9-4BC7-B567-7FF0F094ECE0", L"3E08B294-82E4-409E-96DA-FAAFB0962D9A", "Halvik'sEditPoints/Halvik'sEditCurvePoints.htm", nullptr, L'h', true, kMsc, kSr},
    // Thickness and deviation maps, thickness probes, dot selection.
    {"Druklovound", L"4B833912-839A-48AC-BFDF-E6E1D6DC8CD4", L"361DD557-53F2-4C11-AB90-89C65F2F784F", "KESP/KESP_Analyze.html", nullptr, L'h', false, kMsc, kSr},
    {"Foutrun", L"4D1ECB56-B286-4ECF-BFB7-CF473AEA43B3", L"6A1A72EB-504A-4DAA-99F4-335DCF2CA3E9", "KESP/KESP_Analyze.html", nullptr, L'h', false, kMsc, kSr},
    {"Brudraix", L"3E578084-1500-43E6-BBE2-98924F20A43A", L"2D125D10-971D-4C6B-92D8-F8D849A90ACF", "KESP/KESP_Analyze.html", nullptr, 0, false, kMsc, kSr},
    {"Richiraim", L"B66B3B28-25F7-49A1-BCA5-4061F5FBDD65", L"488070F3-10F4-468B-840E-3D214F28F625", "KESP/KESP_Analyze.html", nullptr, 0, false, kMsc, kSr},
    {"Kliafavaind", L"20E660C4-6F3C-4A4F-98F6-7964AF4061B1", L"1C569B79-BB07-4000-8454-AD9BA8F0B4DA", "Halvik'sAnalyze/Halvik'sAnalyze.htm", nullptr, L'h', false, kMsc, kSr},
    {"Bezaidul", L"853E10B0-F520-4315-B817-FEE66F73563D", L"EE10AC9C-B043-4975-92DE-584F257BA237", "KESP/KESP_Analyze.html", nullptr, L'h', false, kMsc, kSr},
    {"Vaipliam", L"CA48E68B-2B7E-49E9-BA69-448B422CA756", L"4DDB4F80-8740-4ABD-B12D-71A36F5991E3", "KESP/KESP_Analyze.html", nullptr, L'h', false, kMsc, kSr},
    {"Gofourk", L"787319BD-BAEC-4807-8A55-109221197DFA", L"8C4579A2-B2F4-4056-9CE9-436392314B5D", "KESP/KESP_Analyze.html", nullptr, 0, false, kMsc, kSr},
    {"Thaizizum", L"74A767FB-30AD-4FCC-8022-CD929C44895A", L"469B103A-C23E-4625-97FF-C5156D9EFE3F", "KESP/KESP_EX.html", nullptr, L'h', false, kMsc, kSr},
    // Curve kinks: removed by piece rebuild, near-kinks inserted.
    {"Badialt", L"90700C92-5FDD-4244-9D01-4B4D4F8F3F7E", L"B8A0FF08-0075-40D7-A762-CED0E143452F", "HALVIK_QD/HALVIK_QD_Tools.htm", nullptr, L'h', false, kMsc, kSr},
    {"Piadeind", L"62224637-9FF4-4EE9-B326-9C22856A0D52", L"DEAFF451-B8D6-420B-9038-1AF570331097", "/HALVIK_QD/HALVIK_QD_Tools.htm", "HALVIK_QD/HALVIK_QD_Tools.htm", L'h', false, kMsc, kSr},
    {"Stigroul", L"6C2B0821-6E0A-4B6B-808C-2725B7F9EFC7", L"3741534C-A765-43A8-AE7B-054FEE1A3A75", "Halvik'sEditPoints/Halvik'sEditCurvePoints.htm", nullptr, L'h', true, kMsc, kSr},
    // Booleans that retry failed steps; metal weights and problem bodies (no prompt, no help key).
    {"Trethind", L"407AA1CB-FA6A-46E8-A611-884A08FF1352", L"13066530-408B-4526-A68C-F9B41A5693DC", "Halvik'sAnalyze/HalvikBoolean.htm", nullptr, L'h', true, kMsc, kSr},
    {"Rouraith", L"D8757A55-09C8-464D-924D-545D977BC721", L"B6C286CC-BA06-43A0-8C48-59DDE7BE66E3", "Halvik'sAnalyze/HalvikBoolean.htm", nullptr, L'h', true, kMsc, kSr},
    {"Braseitias", L"30C267DA-519D-4A33-A2BC-BB4E377A63FF", L"2D6918BF-D02C-4566-94C5-294C13516921", "Halvik'sAnalyze/HalvikBoolean.htm", nullptr, L'h', true, kMsc, kSr},
    {"Thoutrult", L"A9F11D1B-F248-412F-94D1-4683A76E821F", L"158F0B5B-3643-4C39-8AF9-D3F719FD629E", "Halvik'sAnalyze/Halvik'sAnalyze.htm", nullptr, 0, true, kMsc, kSr},
    {"Nibeizun", L"BD0D1482-26E1-47A5-B8D4-0F7988BCB0A1", L"228C7EA2-DF85-4908-AD22-EC6DF48A8711", "Halvik'sAnalyze/Halvik'sAnalyze.htm", nullptr, 0, true, kMsc, kSr},
    {"Seiroutound", L"9C62E9E3-41FC-4F0B-8843-284001763619", L"273170E0-415D-421B-961F-B82547236556", "Halvik'sAnalyze/Halvik'sAnalyze.htm", nullptr, 0, true, kMsc, kSr},
    // Loft extrusions.
    {"Zedrith", L"7FF0F5D8-FCFF-4DE1-8152-49263EF7AAD1", L"49DF196E-F737-44F9-A5D3-50B0FC50ED78", "Halvik'sPlugIns/Halvik'sSolidTools.htm", nullptr, L'h', true, kMsc, kSr},
    {"Droskialam", L"CCD6553E-64DF-4DE0-B9BC-E1A73B3C40F4", L"558C9A52-E038-4DDF-BEFD-8F6531EDEC24", "Halvik'sPlugIns/Halvik'sSolidTools.htm", nullptr, L'h', true, kMsc, kSr},
    {"Theigriar", L"DCDAC532-65C4-44B3-A6C6-9BEA162DD93C", L"748A6F5D-FF15-473C-8326-030DE5DFA9F5", "Halvik'sPlugIns/Halvik'sSolidTools.htm", nullptr, L'h', true, kMsc, kSr},
    {"Kleitipeith", L"BF950E09-895D-4320-B018-4566F94684FC", L"94779796-BDD8-4AF7-9274-7DBA9CDC1787", "Halvik'sPlugIns/Halvik'sPlugIns.htm", nullptr, L'h', true, kMsc, kSr},
    // Two-rail sweeps, trimmer bands, mid-curve parts, profile rows and average curves.
    {"Voklodun", L"5963A243-27DA-4643-ACBA-6E2416089A96", L"8E2EE156-DDF8-452D-84B4-383680E44029", "Halvik'sPlugIns/Halvik'sPlugIns.htm", nullptr, L'h', true, kMsc, kSr},
    {"Tiabeistith", L"951137F4-B100-4BE2-B68A-27BBF9CF777A", L"F2C15A8C-11A3-40A8-92B0-D20EBD2E16C0", "KESP_Tools/KESP_Tools.htm", nullptr, 0, true, 0x788, 0x8E04780D},
    {"Zoushiadund", L"AB9EA50D-85A6-4902-A340-B1E5EAD123AE", L"6056537C-5E6D-4092-A25C-AB56D346105E", "Halvik'sPlugIns/Halvik'sPlugIns.htm", nullptr, L'h', false, kMsc, kSr},
    {"Grudrones", L"28DABC7F-0B2C-413E-B0DF-BC38B82F498B", L"188D0BFB-5F01-4E04-9764-49C68EEA883D", "HALVIK_QD/HALVIK_QD_Tools.htm", nullptr, L'h', true, kMsc, kSr},
    {"Skailin", L"196D081B-63F8-4EDE-A29D-012828A17F1D", L"9004150F-6E60-4BBF-B2FC-451D1D467DE0", "Halvik'sPlugIns/Halvik'sPlugIns.htm", nullptr, L'h', true, kMsc, kSr},
    {"Meidriam", L"42367BE3-5DE2-430C-92DF-285AD99CD10C", L"2DE47E00-279A-4532-8353-A18D78472B98", "Halvik'sPlugIns/Halvik'sPlugIns.htm", nullptr, L'h', false, kMsc, kSr},
    // Section curves along a pass curve, curves about themselves, straight lengths and profile fits.
    {"Kibrebrias", L"FE52E470-EDC3-4F48-9B12-92DDC532A0F1", L"9128833A-24B4-417F-80D3-2030A6B944B5", "Halvik'sEditPoints/Halvik'sEditCurvePoints.htm", nullptr, L'h', true, kMsc, kSr},
    {"Louskiax", L"A55D8B73-E25B-4D0A-96A1-44EB89DCFAFD", L"808B9D8C-707B-4C0B-8FA2-FCC1EC53C019", "Halvik'sEditPoints/Halvik'sEditCurvePoints.htm", nullptr, L'h', true, kMsc, kSr},
    {"Moufeind", L"205270B4-37F3-4144-8065-2A987B8B5F1D", L"9DBC7B15-2AF2-4FD0-BD51-77EA9C61C3EB", "Halvik'sEditPoints/Halvik'sEditCurvePoints.htm", nullptr, L'h', true, kMsc, kSr},
    // Offsets, curves drawn on surfaces, self-intersections and parameter points.
    {"Fiachibailt", L"5525FDA0-62F9-47EA-9961-84A5327D2CFB", L"81763D08-0643-46A3-8597-CD4C6283C73A", "Halvik'sEditPoints/Halvik'sEditCurvePoints.htm", nullptr, L'h', true, kMsc, kSr},
    {"Sketherk", L"9940F510-91A6-4379-BB4A-6B705FCD4B74", L"C8F3DC32-FFFE-418D-9103-CDF7F0521BEE", "Halvik'sPlugIns/Halvik'sPlugIns.htm", nullptr, L'h', false, kMsc, kSr},
    {"Sipeind", L"F20F46A4-8AE8-4653-AD59-63B0CFD75FDA", L"CB04C70B-BDEE-429A-9542-2B8E1B4A8072", "KESP_Tools/KESP_Tools.htm", nullptr, L'h', true, kMsc, kSr},
    {"Draithaith", L"B33A806C-1B2B-4626-AA82-4409829CF1AC", L"59BDDBF3-DEAF-4622-8F64-7F537CE3E589", "KESP_Tools/KESP_Tools.htm", nullptr, L'h', true, kMsc, kSr},
    {"Brotukeim", L"13FF5B7A-8510-402B-9661-6064C4D97AB7", L"D9DC765F-33B2-476B-BF15-8EFD781DD011", "KESP_Tools/KESP_Tools.htm", nullptr, L'h', true, kMsc, kSr},
    {"Treideix", L"C71B19EC-3FDA-4807-A19B-A61C7C785DB9", L"359815D0-41D2-4659-B16A-D3E26F265797", "KESP_Tools/KESP_Tools.htm", nullptr, L'h', true, kMsc, kSr},
    {"Skeiveil", L"B0C33537-B50B-4ADF-8397-33F4E0C3BA30", L"60AE13E7-5BA6-4483-910A-EC9FB4F46AAB", "Halvik'sAnalyze/Halvik'sAnalyze.htm", nullptr, L'h', true, kMsc, kSr},
    {"Meipoult", L"5044A761-0CD8-4009-8781-E5B1F71DE2C6", L"43F080B1-8A77-48FF-9D3E-D3CDAD5658E3", "Halvik'sAnalyze/Halvik'sAnalyze.htm", nullptr, L'h', true, kMsc, kSr},
    {"Rugaidaim", L"E09F597A-47B2-4FC1-A118-A78762B62039", L"218450A9-FF54-441F-9162-0D60E2912475", "", nullptr, 0, true, kMsc, kSr},
    {"Tavund", L"2E2C48FB-7FBA-4498-B227-BDB471DDE7EB", L"7BCDA251-36EE-492A-8543-4B9121C6AA3F", "KESP_Tools/KESP_Tools.htm", nullptr, L'h', true, kMsc, kSr},
    {"Diafiakim", L"E2D2314B-84D3-40AB-8738-E41290470D91", L"E61C4096-0725-4A68-9D0D-82EDFC50DB5A", "KESP_Tools/KESP_Tools.htm", nullptr, L'h', true, kMsc, kSr},
    // Cutting outlines in the construction plane.
    {"Driagrachox", L"B5C9C373-0DD4-4803-8CC5-6FD78783BDC6", L"57F6814E-099B-478D-90F2-20C47C53853A", "KESP_Tools/KESP_Tools.htm", nullptr, L'h', true, kMsc, kSr},
    {"Fashiashelt", L"82CE0FA6-D778-4A95-A92B-8892979B048F", L"7B4B0E3C-0059-481C-BE22-5C37442DEB30", "KESP_Tools/KESP_Tools.htm", nullptr, L'h', true, kMsc, kSr},
    // Circle centres and spheres on points and circles.
    {"Tanian", L"EF9F60F9-CDD4-487D-82AF-573768A8A023", L"D7946523-13E8-411E-A87E-3E1D7E0E172A", "Halvik'sPlugIns/Halvik'sPlugIns.htm", nullptr, L'h', true, kMsc, kSr},
    {"Naiseikein", L"2816B8DF-38F0-494E-BC98-5E42E9C8B397", L"9C0DDDD9-E5E0-4B4E-86BA-77D51119AC5D", "Halvik'sPlugIns/Halvik'sPlugIns.htm", nullptr, L'h', false, kMsc, kSr},
    {"Giachebrind", L"2308AAF7-5F7C-4CE7-9E3F-1F43EC49B830", L"F41A23E9-51CD-4E79-95BE-B4EE68B456A3", "Halvik'sPlugIns/Halvik'sPlugIns.htm", nullptr, L'h', false, kMsc, kSr},
    // Domes, caps and cones revolved along closed curves.
    {"Stousur", L"B65AE0B0-219C-4451-8FBA-3A5EBD6A6AE3", L"C0DEA11A-86CA-49B5-BC24-DA73DDCED17B", "Halvik'sPlugIns/Halvik'sSolidTools.htm", nullptr, L'h', true, kMsc, kSr},
    {"Cheskobrur", L"59FB3F43-1358-4E12-B9EA-BA7B783FBB50", L"B98F9B43-0AD7-4E30-9D26-66F09EC9C3C2", "Halvik'sPlugIns/Halvik'sSolidTools.htm", nullptr, L'h', true, kMsc, kSr},
    {"Skipoleir", L"3D4B2710-AE7E-4BBB-A767-D2238E5D3796", L"4E2FB643-A59F-43C2-8D54-2D868C5DAD9E", "Halvik'sPlugIns/Halvik'sSolidTools.htm", nullptr, L'h', true, kMsc, kSr},
    {"Gistotriam", L"D9EB6B33-88EA-45D2-937A-A90C18EFB06E", L"B5D04665-78A0-43BB-B51F-C585EB0074D8", "Halvik'sPlugIns/Halvik'sSolidTools.htm", nullptr, L'h', true, kMsc, kSr},
    {"Piaploux", L"7D4B73F4-DB49-4196-98A2-0E417EF3831E", L"D934BEF6-FBB9-4B6B-8C0A-BCAE1C6C56A9", "Halvik'sPlugIns/Halvik'sSolidTools.htm", nullptr, L'h', true, kMsc, kSr},
    {"Putrainim", L"C01C01DF-0978-48BA-8225-377A3F4AA5DC", L"7662F989-9B2E-4E58-A468-797FAF5221F3", "Halvik'sPlugIns/Halvik'sSolidTools.htm", nullptr, L'h', true, kMsc, kSr},
    {"Paplailt", L"57F64042-A1A7-4AB6-9344-D95450283344", L"0C5CE959-24FE-416C-A8C3-B4A56AE6E83F", "Halvik'sPlugIns/Halvik'sSolidTools.htm", nullptr, L'h', true, kMsc, kSr},
    {"Tiagiagruth", L"7B6F4D3A-69B8-4B91-B4A6-B7DF449471FE", L"2972FE58-685A-4CCB-AEE3-1708BF368B55", "Halvik'sPlugIns/Halvik'sSolidTools.htm", nullptr, L'h', false, kMsc, kSr},
    {"Viapiatril", L"84B743C7-D333-4D80-96B7-4A1BB672E828", L"C5962E3B-CE52-4853-AA17-ACBF8C19CCA5", "Halvik'sPlugIns/Halvik'sSolidTools.htm", nullptr, L'h', true, kMsc, kSr},
    // Control-point editing: drags over a base, swaps, levels, edge and end
    // selections, the fold test and curves pulled onto a mesh.
    {"Chiaploult", L"8C7DF793-37CD-4045-A1AE-1CDF7F312C35", L"0076319F-9EF7-4906-8C14-C4807592E9A1", "KESP_Tools/KESP_Tools.htm", nullptr, L'h', false, kMsc, kSr},
    {"Rodrix", L"39FC514D-D923-4D5F-9B98-F41DEF2B4954", L"9D11A121-9AD6-43C6-A5FD-53C0D3781E94", "KESP/KESP_EX.html", nullptr, L'h', false, kMsc, kSr},
    {"Zeilitrum", L"2B34C9CC-E0DB-4106-AC5E-2AA158B9D80E", L"7030C291-BB55-4B55-A53F-E009273D55B3", "Halvik'sEditPoints/Halvik'sEditCurvePoints.htm", nullptr, L'h', true, kMsc, kSr},
    {"Nipleigrond", L"F226E2C3-47B4-4557-BFE4-68F08D1B386D", L"9DFE7EF2-2D13-41B5-9F45-298BFD4E4AB8", "Halvik'sEditPoints/Halvik'sEditCurvePoints.htm", nullptr, L'h', true, kMsc, kSr},
    {"Beitam", L"6A7DAC2C-F498-4C50-991F-07FE0FF27FB5", L"1ACE20CB-6D99-4ECD-9916-86ED3A4AF97E", "Halvik'sEditPoints/Halvik'sEditCurvePoints.htm", nullptr, L'h', true, kMsc, kSr},
    {"Gaistin", L"FECB89FF-2FAB-4788-8F52-80134EC1A3AD", L"269C6478-48D0-40DA-A59F-D84BB378E52B", "KESP_Tools/KESP_Tools.htm", nullptr, L'h', true, kMsc, kSr},
    {"Shuskound", L"94099B18-2E11-4C2A-B428-C458919305E6", L"1CFE1ACD-F7E0-4F9D-BAB3-900790F3E008", "KESP_Tools/KESP_Tools.htm", nullptr, L'h', false, kMsc, kSr},
    {"Skaivus", L"7764709E-A1E7-4892-B8B6-83735C5EE50D", L"7ADE4898-DE7A-4DE2-9B16-360CE2208943", "KESP_Tools/KESP_Tools.htm", nullptr, L'h', true, kMsc, kSr},
    {"Nostostoux", L"F5BF25C6-5E05-404D-8CEE-9C7D8F800773", L"1C62D0B2-B700-4EB5-8DC0-A215B8915B80", "KESP_Tools/KESP_Tools.htm", nullptr, L'h', true, kMsc, kSr},
    {"Dipligroun", L"B26D38C0-678D-4418-A991-E7AB8AC9F20F", L"0C47292B-FA92-4B7D-ACE0-ABA1C7EAC7D2", "KESP_Tools/KESP_Tools.htm", nullptr, L'h', true, kMsc, kSr},
    {"Noubailand", L"AB446550-D2ED-4ABD-941B-8489872C9349", L"73443241-EC1F-4E7A-8938-AEFC9D9DA204", "Halvik'sEditPoints/Halvik'sEditCurvePoints.htm", nullptr, L'h', true, kMsc, kSr},
    {"Shegeirk", L"1187E21B-B06B-48F6-B3A8-825CD5BDE099", L"A71134D8-D925-498C-A92F-20C2A1AA4622", "Halvik'sEditPoints/Halvik'sEditCurvePoints.htm", nullptr, L'h', true, kMsc, kSr},
    {"Trarath", L"135C67AA-2C44-4026-BF42-FCBA8A275553", L"BF062AE7-14CC-42AF-8CAB-29370F101907", "KESP/KESP_Analyze.html", nullptr, L'h', false, kMsc, kSr},
    {"Geipoul", L"455808FE-ED60-4110-8B02-CEC556575657", L"3CEF061C-CCDB-44A2-9E30-51528257CAF9", "KESP/KESP_Analyze.html", nullptr, L'h', false, kMsc, kSr},
    {"Nudriand", L"F16EB862-4F64-410F-A341-F4C1D5C6740B", L"1144B286-6D83-46B8-A24B-E814E73F8943", "KESP/KESP_EX.html", nullptr, L'h', false, kMsc, kSr},
    // Construction planes across rails.
    {"Greisimil", L"61B48AC6-3AFE-428B-AF32-149355DF48D8", L"E6BE4D6A-2430-44A8-AD2D-D30072629415", "Halvik'sEditPoints/Halvik'sEditCurvePoints.htm", nullptr, L'h', true, kMsc, kSr},
    {"Meinaiplurk", L"AC89D570-2FD2-4813-A38D-2E148B81841F", L"6B8A0705-9EFC-4FCE-B99B-988CE9DE638E", "Halvik'sEditPoints/Halvik'sEditCurvePoints.htm", nullptr, L'h', true, kMsc, kSr},
    // Per-object display modes, clearing them, hiding locked objects.
    {"Toudrin", L"C81FB1D8-38C5-4F14-BB10-B852585CE378", L"FC3F9627-E8DD-4669-89BF-F2614C4E6085", "HalvikShading/HalvikShading.htm", nullptr, L'h', true, kMsc, kSr},
    {"Ratruchark", L"056D9AA8-6F32-446D-BD55-60304C1BE83B", L"398F986C-10E0-4BA0-8B9A-0C8F16ECED94", "HalvikShading/HalvikShading.htm", nullptr, L'h', true, kMsc, kSr},
    {"Studratoul", L"E00D0F1C-DCD1-425B-AEF4-5C475A329266", L"304CA2BE-7413-4905-8F06-5FD682693893", "HalvikShading/HalvikShading.htm", nullptr, L'h', true, kMsc, kSr},
    {"Klemougrind", L"C4073DB6-1F18-415E-ADED-A679A3A053FE", L"00E45BDB-33DB-4D1E-A60A-729B7ED55F8D", "HalvikShading/HalvikShading.htm", nullptr, L'h', true, kMsc, kSr},
    {"Seizar", L"FC4CDD84-81FB-4C6E-B76D-2BB2F72FD03C", L"889A3AC0-EE23-44AB-9EC6-F42F90239521", "HalvikShading/HalvikShading.htm", nullptr, L'h', true, kMsc, kSr},
    {"Soulivian", L"3C63D0C2-0111-434F-8B17-F31092142349", L"905A8F16-3EED-4C46-8154-2982B7A609DD", "HalvikShading/HalvikShading.htm", nullptr, L'h', true, kMsc, kSr},
    {"Zaneiriand", L"A39C263F-925F-4911-8E2F-F4580E88013E", L"FA2B8B73-1CD3-49FA-B660-17AB38C83FBA", "HalvikShading/HalvikShading.htm", nullptr, 0, false, kMsc, kSr},
    {"Stabruplolt", L"E8169697-5D88-4464-9619-B3D91F660127", L"4DF08220-776A-46BB-A2C3-09650F1E232F", "HalvikShading/HalvikShading.htm", nullptr, 0, true, kMsc, kSr},
    // Unit objects flowed into cells between rails and onto edge surfaces.
    {"Lefeigreix", L"F1BB5791-2A9A-4778-92E8-0BF288066549", L"43E26676-0817-4767-803E-DCDC9C953ED0", "Halvik'sPlugIns/Halvik'sSolidTools.htm", nullptr, L'h', true, kMsc, kSr},
    {"Gouskivus", L"A991458D-211C-4F0F-9AA9-4B3338CEE8AF", L"CFB6DFA0-F829-4DF0-A2BD-00F25C61D42B", "Halvik'sPlugIns/Halvik'sSolidTools.htm", nullptr, L'h', true, kMsc, kSr},
};

// Returned by reference from RequireDeliverable when a name matches nothing, so that function
// never has to return null. It is not part of kDeliverables or ExtraRows, so FindDeliverable never
// returns it, and Deliverables never lists it.
const Deliverable kUnknown = {"", L"00000000-0000-0000-0000-000000000000", L"00000000-0000-0000-0000-000000000000",
                              "", nullptr, 0, false, kMsc, kSr};

// Holds rows registered at run time through ExtraDeliverable. The rows are stored as pointers, not
// copies, and are searched after the fixed table.
std::vector<const Deliverable*>& ExtraRows() {
  // Built on the first call, so an ExtraDeliverable constructed during static initialisation in
  // any translation unit finds the vector ready, whatever the order of initialisation. It is
  // allocated with new and never deleted, so it stays usable even while other static objects are
  // being destroyed.
  static auto* v = new std::vector<const Deliverable*>();
  return *v;
}

}  // namespace

// Appends the address of row, not a copy, so row must live as long as any lookup can run; a static
// object meets that. Registering the same row twice adds two entries. A row whose name is already
// in kDeliverables is never returned, because FindDeliverable searches the fixed table first.
ExtraDeliverable::ExtraDeliverable(const Deliverable& row) { ExtraRows().push_back(&row); }

// Linear search, first by the fixed table and then by the registered rows, returning a pointer to
// the first row whose name matches exactly. The result points into static or caller-owned storage
// and must not be freed.
const Deliverable* FindDeliverable(const char* name) {
  // A null name matches nothing and is rejected before strcmp, which would otherwise read through
  // the null pointer.
  if (!name) return nullptr;
  // strcmp gives an exact, case-sensitive match. If two rows share a name, the earlier one wins
  // and the later one can never be found by name.
  for (const Deliverable& d : kDeliverables)
    if (std::strcmp(d.name, name) == 0) return &d;
  // Registered rows are searched in registration order, so a name registered twice returns the
  // first registration.
  for (const Deliverable* d : ExtraRows())
    if (std::strcmp(d->name, name) == 0) return d;
  // Not found in either list. The caller decides what to do; RequireDeliverable turns this into
  // kUnknown.
  return nullptr;
}

// Gives only the fixed table, never the rows added through ExtraDeliverable, so code that walks
// this list does not see registered extras. n may be null when only the pointer is wanted.
const Deliverable* Deliverables(int* n) {
  // The row count comes from the array size at compile time. For example, adding one row to
  // kDeliverables raises *n by one with no other change.
  if (n) *n = (int)(sizeof(kDeliverables) / sizeof(kDeliverables[0]));
  return kDeliverables;
}

// Never fails and never returns null. A known name gives its row; anything else prints a message
// and gives kUnknown, so callers can read fields without a null check.
const Deliverable& RequireDeliverable(const char* name) {
  // Delegates to FindDeliverable, so the same rules apply: exact, case-sensitive match, fixed
  // table before registered rows, and the first match wins.
  if (const Deliverable* d = FindDeliverable(name)) return *d;
  // A missing name is reported on stderr and execution continues. A null name is printed as an
  // empty name, because passing null to %s is undefined behaviour.
  std::fprintf(stderr, "plug-in \"%s\" is not in the deliverables table\n", name ? name : "");
  // kUnknown has static storage, so the returned reference stays valid for the life of the
  // program, like the references to real rows.
  return kUnknown;
}

}  // namespace kit

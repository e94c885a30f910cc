/*
 * Fills one model through the builders and hands it back. The order follows the references:
 * storages come before the file placed in them, the file before the block whose id is computed
 * from the file's id, and items before the relationships and shared properties that connect them.
 * Near the end, relationships are moved and reordered on purpose, so steps added there can change
 * the orders the comment below states.
 */
#include "FullModel.hpp"

namespace rk::ixo::io::test {

using namespace vesk;

Model makeFullModel() {
    Model m = Model::create();
    // The custom id holds bytes that are not UTF-8, while the archive's below is valid UTF-8
    // beyond ASCII; the two cover both cases of a byte string.
    ArtifactStorage workspace = ArtifactStorage::Builder(m)
                                    .doSetId(ArtifactStorage::createId("workspace"))
                                    .doSetCustomId(kBadUtf8)
                                    .create();
    ArtifactStorage archive = ArtifactStorage::Builder(m)
                                  .doSetId(ArtifactStorage::createId("archive"))
                                  .doSetCustomId("Ablage-\xC3\xA4")
                                  .create();
    (void)archive;

    // Kept in a variable because the address and the id must be made from the same text. It
    // contains CR and LF through kCrText.
    const std::u16string fileAddress = u"/project/contr\u00F4le" + kCrText + u".mdl";
    Artifact file = Artifact::Builder(m)
                        .doSetType("kf_model_file")
                        .doSetAddress(fileAddress)
                        .doSetStorage(workspace)
                        .doSetId(Artifact::createFileId(fileAddress, workspace->getId()))
                        .doSetCustomData(u"owner", u"Zo\u00EB")
                        .doSetCustomData(kNulText, kLoneLow)
                        .doSetProperty(u"Revision", u"12")
                        .doSetProperty(u"\U0001F600", kNoncharacters)
                        .create();
    // Above 2147483647, so it would turn negative in a signed 32-bit number.
    file->setStatusWord(0xDEADBEEF);
    file->setDerivationFlag(true);
    // Gets no storage of its own, only the file as parent. The custom data value is two blanks,
    // which trimming would lose.
    Artifact block = Artifact::Builder(m)
                         .doSetType("kf_block")
                         .doSetAddress(u"controller/PID")
                         .doSetParentArtifact(file)
                         .doSetId(Artifact::createElementId(u"controller/PID", file->getId()))
                         .doSetCustomData(u"tab\there", u"  ")
                         .create();

    // The time has its top bit set: it does not fit a signed 64-bit number, and a double would
    // round away the final 5.
    TaskEvidence run = TaskEvidence::Builder(m)
                           .doSetId(TaskEvidence::createId("sim", "run-1"))
                           .doSetType("sim")
                           .doSetCustomId("run\t1 \"quoted\" <&>")
                           .doSetTime(0x8000000000000005ULL)
                           .doSetProperty(u"result", kLoneHigh)
                           .create();
    run->setCustomData(u"host", u"ci\u0001");

    // ".c" is added on both sides of ".h", so sorting the list or dropping duplicates would show.
    SymbolResolutionCriteria symbols = SymbolResolutionCriteria::Builder(m)
                                           .doSetCaseSensitive(true)
                                           .doSetCustomCriteria(kNoncharacters)
                                           .doAddFileExtension(u".c")
                                           .doAddFileExtension(u".h")
                                           .doAddFileExtension(u".c")
                                           .doAddFileExtension(kLoneLow)
                                           .create();
    Slot slot = Slot::Builder(m)
                    .doSetParentAddress(u"lib/util.c")
                    .doSetParentAddressResolutionStrategy(ResolutionType::SYMBOL_RESOLUTION)
                    .doSetAddress(u"util_init")
                    .doSetType("symbol_slot")
                    .create();
    // Reads 12345678-9abc-def0-0fed-cba987654321. Its version digit is d, so a reader that takes
    // only random version 4 uuids would refuse it.
    slot->setId(Uuid{
        {0x12, 0x34, 0x56, 0x78, 0x9a, 0xbc, 0xde, 0xf0, 0x0f, 0xed, 0xcb, 0xa9, 0x87, 0x65, 0x43, 0x21}});
    slot->setParentAddressResolutionCriteria(symbols);
    slot->setHandlingArtifact(file);
    slot->setCustomData(u"note", kCrText);
    slot->setPropertyValue(u"kind", u"extern");

    // The type is given as a bare number instead of by an enumerator's name, as is the
    // relationship type 42 below.
    ResolutionCriteria byPath =
        ResolutionCriteria::Builder(m).doSetResolutionType(ResolutionType{7}).create();
    Slot pathSlot = Slot::Builder(m).doSetParentAddress(u"/project/other.mdl").doSetAddress(u"Out1").create();
    pathSlot->setParentAddressResolutionCriteria(byPath);

    // Kept in a variable, since its destination is changed again further down.
    Relationship needs = Relationship::Builder(m)
                             .doSetType(RelationshipType::REQUIRES)
                             .doSetSourceItem(file)
                             .doSetDestinationItem(block)
                             .create();
    Relationship::Builder(m)
        .doSetType(RelationshipType::CONTAINS)
        .doSetSourceItem(run)
        .doSetDestinationItem(block)
        .create();
    Relationship::Builder(m)
        .doSetType(RelationshipType::DERIVES)
        .doSetSourceItem(slot)
        .doSetDestinationItem(block)
        .doSetDestinationIsOwner(true)
        .create();
    Relationship open = Relationship::Builder(m)
                            .doSetType(RelationshipType::TRACES)
                            .doSetSourceItem(file)
                            .doSetDestinationItem(slot)
                            .create();
    // The slot is now both the destination and the slot of this relationship, two separate
    // references to one element.
    open->setSlot(slot);
    Relationship::Builder(m)
        .doSetType(RelationshipType{42})
        .doSetSourceItem(pathSlot)
        .doSetDestinationItem(run)
        .create();
    // The block's incoming collection ends [contains, derives, requires] and the file's outgoing
    // [traces, requires]: neither is the order the relationships were made in.
    needs->setDestinationItem(run);
    // Leaving the block and coming back puts this relationship behind the two that arrived in the
    // meantime.
    needs->setDestinationItem(block);
    // Names both relationships that start at the file, the later one first.
    file->orderOutgoingRelationships({open, needs});

    SharedProperty safety = SharedProperty::Builder(m)
                                .doSetId(SharedProperty::createId("tag", u"safety"))
                                .doSetName("tag")
                                .doSetValue(u"safety\r")
                                .create();
    // Associated in another order than the items were created in (file, run, slot), and with items
    // of three classes.
    safety->addAssociation(slot);
    safety->addAssociation(file);
    safety->addAssociation(run);
    SharedProperty level = SharedProperty::Builder(m)
                               .doSetId(SharedProperty::createId("level", u"3"))
                               .doSetName("level")
                               .doSetValue(u"3")
                               .create();
    level->addAssociation(block);

    // The last parameter value has a proper surrogate pair, which is U+10000, next to a lone high
    // surrogate, so the two must be told apart within one text.
    qrv::QueryConfiguration::Builder(m)
        .doSetQueryType(qrv::QueryType::EXPRESSION)
        .doSetName(u"impact of \u2603")
        .doSetParameter(u"depth", u"3")
        .doSetParameter(kNulText, u"\xD800\xDC00 paired, \xDBFF lone")
        .create();
    return m;
}

} // namespace rk::ixo::io::test

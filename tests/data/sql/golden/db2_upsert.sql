MERGE INTO "Orders" AS tab
USING (VALUES
	(1,'O''Brien, Pat',1234.5,TIMESTAMP_FORMAT('15/03/2021','DD/MM/YYYY'))
) AS merge ("id","name","amount","created")
ON tab."id" = merge."id"
WHEN MATCHED THEN
	UPDATE SET tab."id"=merge."id",tab."name"=merge."name",tab."amount"=merge."amount",tab."created"=merge."created"
WHEN NOT MATCHED THEN
	INSERT ("id","name","amount","created")
	VALUES (merge."id",merge."name",merge."amount",merge."created");
MERGE INTO "Orders" AS tab
USING (VALUES
	(2,'back\\slash ]] `q`',-7,TIMESTAMP_FORMAT('01/12/1999','DD/MM/YYYY'))
) AS merge ("id","name","amount","created")
ON tab."id" = merge."id"
WHEN MATCHED THEN
	UPDATE SET tab."id"=merge."id",tab."name"=merge."name",tab."amount"=merge."amount",tab."created"=merge."created"
WHEN NOT MATCHED THEN
	INSERT ("id","name","amount","created")
	VALUES (merge."id",merge."name",merge."amount",merge."created");
MERGE INTO "Orders" AS tab
USING (VALUES
	(3,CAST(NULL AS VARCHAR(32672)),CAST(NULL AS DECFLOAT(34)),CAST(NULL AS TIMESTAMP(12)))
) AS merge ("id","name","amount","created")
ON tab."id" = merge."id"
WHEN MATCHED THEN
	UPDATE SET tab."id"=merge."id",tab."name"=merge."name",tab."amount"=merge."amount",tab."created"=merge."created"
WHEN NOT MATCHED THEN
	INSERT ("id","name","amount","created")
	VALUES (merge."id",merge."name",merge."amount",merge."created");
